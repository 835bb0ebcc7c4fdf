// The fixed configuration of the product: service identifiers, coin amounts, share and status
// texts, preference keys, the chat catalogue and the shop prices. Constants are set at compile
// time; the deployment settings are filled once at start-up (see DeploymentSettings) before
// anything reads them, and nothing changes them afterwards.
#pragma once

#include <array>
#include <string>

namespace ludo {

struct DeploymentSettings;

struct StaticStrings {
    // Deployment settings: defaults here, overridden from the settings file and environment.
    static inline std::string AndroidPackageName = "org.ludo.game";
    static inline std::string PlayFabTitleID = "LUDO1";
    static inline std::string ServiceAddress = "127.0.0.1:7780";
    // Hidden display-name value that grants coins instead of renaming. It is a key, so it is a
    // setting rather than a constant in the code; the default keeps the product's value.
    static inline std::string addCoinsHackString = "Trick:GiveGold";

    static inline const float WaitTimeUntilStartWithBots = 5.0f;
    static inline const std::string PhotonAppID = "0d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6";
    static inline const std::string PhotonChatID = "1a2b3c4d-5e6f-4a7b-9c8d-0e1f2a3b4c5d";

    static inline const std::string SharePrivateLinkMessage =
        "Join me in Ludo Corvane. My PRIVATE ROOM CODE is:";
    static inline const std::string SharePrivateLinkMessage2 = "Download Ludo Corvane from:";
    static inline const std::string ShareScreenShotText =
        "I finished game in Ludo Corvane. It's my score :-) Join me and download Ludo Corvane:";

    static inline const int initCoinsCountGuest = 5000;
    static inline const int initCoinsCountFacebook = 20000;
    static inline const int CoinsForLinkToFacebook = 15000;
    static inline const int rewardForVideoAd = 250;
    static inline const int rewardCoinsForFriendInvite = 250;
    static inline const bool hideCoinsTabInShop = false;

    static inline const float photonDisconnectTimeout = 0.2f;
    static inline const float photonDisconnectTimeoutLong = 300.0f;

    static inline const std::array<int, 8> bidValues = {0, 0, 0, 0, 0, 0, 0, 0};
    static inline const std::array<std::string, 8> bidValuesStrings = {"0", "0", "0", "0",
                                                                       "0", "0", "0", "0"};
    static inline const bool isFourPlayerModeEnabled = true;

    // Preference keys of the settings switches: 1 stored means off; 0 or no entry means on.
    static inline const std::string SoundsKey = "EnableSounds";
    static inline const std::string VibrationsKey = "EnableVibrations";
    static inline const std::string NotificationsKey = "EnableNotifications";
    static inline const std::string FriendsRequestesKey = "EnableFriendsRequestes";
    static inline const std::string PrivateRoomKey = "EnablePrivateRoomRequestes";
    // Our own display choices, stored as plain numbers (0 or no entry: the default).
    // 0 the standard seat colours, 1 the palette for colour-blind players.
    static inline const std::string SeatPaletteKey = "SeatPalette";
    // 0 normal text, 1 large text.
    static inline const std::string TextSizeKey = "TextSize";

    static inline const std::array<std::string, 18> chatMessages = {
        "Please don't kill", "Play Fast",        "I will eat you", "You are good",
        "Well played",       "Today is your day", "Hehehe",         "Unlucky",
        "Thanks",            "Yeah",             "Remove Blockade", "Good Game",
        "Oops",              "Today is my day",  "All the best",   "Hi",
        "Hello",             "Nice move"};

    static inline const std::array<std::string, 6> chatNames = {
        "Motivate", "Emoticons", "Cheers", "Gags", "Laughing", "Talking"};

    static inline const std::array<std::array<std::string, 6>, 6> chatMessagesExtended = {{
        {"Never give up", "You can do it", "I know you have it in you!", "You play like a pro!",
         "You can win now!", "You're great!"},
        {":)", ":(", ":o", ";D", ":P", ":|"},
        {"Keep it going", "Go opponents!", "Fabulastic", "You're awesome", "Best shot ever",
         "That was amazing"},
        {"OMG", "LOL", "ROFL", "O'RLY?!", "CYA", "YOLO"},
        {"Hahaha!!!", "Ho ho ho!!!", "Mwhahahaa", "Jejeje", "Booooo!", "Muuuuuuuhhh!"},
        {"Yes", "No", "I don't know", "Maybe", "Definitely", "Of course"},
    }};

    static inline const std::array<int, 6> chatPrices = {1000, 5000, 10000, 50000, 100000, 250000};
    static inline const std::array<int, 5> emojisPrices = {1000, 5000, 10000, 50000, 100000};

    // Fills the deployment settings; called once at start-up, before their first use.
    static void apply(const DeploymentSettings& settings);
};

}  // namespace ludo
