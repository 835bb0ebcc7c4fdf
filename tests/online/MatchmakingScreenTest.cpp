// The matchmaking screen and the opponent records that feed it, on one device without services.
#include <gtest/gtest.h>

#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "online/ControlAvatars.h"
#include "online/MatchmakingScreenLayout.h"
#include "online/OnlinePorts.h"
#include "online/PlayFabManager.h"
#include "online/SetMyData.h"
#include "base/Log.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"
#include "platform/engine/PictureSource.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/ScriptedImageDownload.h"
#include "tests/support/RecordingBackend.h"

namespace ludo {
namespace {

using testing::entry;

// Drives the matchmaking screen on one headless device and checks what it shows for each kind of
// table, how it follows opponents who arrive and leave, and how a player record fills a slot. The
// fixture builds the screen, a test sets up the GameManager, and MatchPlayer then resets the
// screen from it; join, leave and record calls come after that reset. The GameManager is the state
// shared by test and screen: ids and names are put into a slot before the call that announces the
// player, and the seat count is read back from it.
struct MatchmakingScreen : ::testing::Test {
    headless::HeadlessDevice device;
    // Declared before gm because members are initialised in order, and GameManager::Instance()
    // answers for the device whose scope is open.
    Device::Scope scope{device};
    GameManager& gm = GameManager::Instance();
    ControlAvatars* screen = nullptr;
    SetMyData* mine = nullptr;

    MatchmakingScreen() {
        AvatarPictureTable::current().avatars = {"avatar_0", "avatar_1", "avatar_2"};
        GameObject& root = buildMatchmakingScreen(device.engine());
        screen = root.getComponent<ControlAvatars>();
        mine = root.getComponent<SetMyData>();
        device.frame();
    }
    // A handle that points at nothing counts as not shown instead of being dereferenced.
    bool shown(const Handle<GameObject>& o) { return o && o->activeInHierarchy(); }
};

TEST_F(MatchmakingScreen, ResetPreparesTheSlotsForTheTable) {
    struct Case {
        MyGameType type;
        bool joinedById;
        int seats;
        bool indicators12, invites, codePanel;
    } cases[] = {
        {MyGameType::TwoPlayer, false, 2, false, false, false},
        {MyGameType::FourPlayer, false, 4, true, false, false},
        {MyGameType::Private, false, 4, true, true, true},   // the creator
        {MyGameType::Private, true, 4, true, false, false},  // joined by code
    };
    // The cases run on one screen without rebuilding it, so each MatchPlayer must also undo the
    // case before: the creator's invite buttons and code panel have to be gone again when the last
    // case joins by code.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.joinedById);
        gm.type = c.type;
        gm.JoinedByID = c.joinedById;
        gm.avatarMy = "avatar_2";
        gm.nameMy = "Guest42";
        mine->MatchPlayer();
        EXPECT_EQ(screen->myName->text(), "Guest42");
        EXPECT_EQ(gm.requiredPlayers, c.seats);
        EXPECT_TRUE(shown(screen->matchPlayersCanvas));
        // Even the smallest table has one opponent, so the first indicator is shown in every case;
        // the other two belong to the third and fourth seats.
        EXPECT_TRUE(shown(screen->OppoProgressBar[0]));
        EXPECT_EQ(shown(screen->OppoProgressBar[1]), c.indicators12);
        EXPECT_EQ(shown(screen->OppoProgressBar[2]), c.indicators12);
        for (auto& invite : screen->InviteToJoinButtons) EXPECT_EQ(shown(invite), c.invites);
        EXPECT_EQ(shown(screen->RoomIDObject), c.codePanel);
        // The text stands in the panel until updateRoomID brings the code, so it is checked only
        // where the panel is shown.
        if (c.codePanel) {
            EXPECT_EQ(screen->RoomIDText->text(), "Fetching...");
        }
        // The button stays disabled after the reset even for the creator, who sees it but has
        // nobody at the table yet.
        EXPECT_FALSE(screen->startButtonPrivate->interactable());
        // Only the private room's creator may start by hand.
        EXPECT_EQ(shown(screen->startButtonPrivate->gameObject().handle()), c.codePanel);
        EXPECT_EQ(mine->avatar->picture(), "avatar_2");
        EXPECT_EQ(gm.controlAvatars.get(), screen);
        // A private room has its own Cancel: the quick match's is not shown beside it.
        EXPECT_EQ(shown(screen->cancelGameButton), c.type != MyGameType::Private);
        EXPECT_EQ(screen->statusTitle->text(), ControlAvatars::SearchingTitle);
    }
}

TEST_F(MatchmakingScreen, AnArrivedOpponentShowsHisNameAndAFullTableSaysItIsStarting) {
    gm.type = MyGameType::TwoPlayer;
    mine->MatchPlayer();
    // The count includes the local player. The join raises it from 1 to 2, which fills a two-seat
    // table and turns the title to starting.
    gm.currentPlayersCount = 1;
    gm.opponentsIDs[0] = "ann-id";
    gm.opponentsNames[0] = "Ann";
    screen->PlayerJoined(0, "ann-id");
    EXPECT_EQ(screen->OppoName[0]->text(), "Ann");
    EXPECT_EQ(screen->statusTitle->text(), ControlAvatars::StartingTitle);
    // Leaving empties the slot's name and frees a seat, so the title must fall back to searching.
    screen->PlayerDisconnected(0);
    EXPECT_EQ(screen->OppoName[0]->text(), "");
    EXPECT_EQ(screen->statusTitle->text(), ControlAvatars::SearchingTitle);
}

// Follows the count through a late record: 1 at the start, 2 when p1 joins, 1 when p2 leaves, 2
// when p2's record arrives, and 1 after the last departure. A departure lowers the count at once,
// even for a player not yet counted, and the late join evens that out.
TEST_F(MatchmakingScreen, AnOpponentWhoLeftBeforeItsDataArrivedNeverAppears) {
    gm.type = MyGameType::FourPlayer;
    mine->MatchPlayer();
    gm.currentPlayersCount = 1;
    gm.opponentsIDs[0] = "p1";
    gm.opponentsAvatars[0] = "avatar_1";
    screen->PlayerJoined(0, "p1");
    EXPECT_EQ(gm.currentPlayersCount, 2);
    EXPECT_TRUE(shown(screen->OppoAvatar[0]));
    EXPECT_EQ(screen->OppoAvatarImage[0]->picture(), "avatar_1");

    gm.opponentsIDs[1] = "p2";
    screen->PlayerDisconnected(1);  // p2 leaves while its record is on its way
    EXPECT_EQ(gm.currentPlayersCount, 1);
    // With the id cleared, the late call for "p2" no longer matches its slot, and the avatar has
    // to stay hidden.
    EXPECT_TRUE(gm.opponentsIDs[1].empty());
    screen->PlayerJoined(1, "p2");  // the record arrives anyway
    EXPECT_EQ(gm.currentPlayersCount, 2);
    EXPECT_FALSE(shown(screen->OppoAvatar[1]));

    // Index -1 touches no slot but still lowers the count.
    screen->PlayerDisconnected(-1);  // someone in no slot
    EXPECT_EQ(gm.currentPlayersCount, 1);
}

TEST_F(MatchmakingScreen, TheRoomCodeIsShownCopiedAndSharedBetweenTheTwoMessages) {
    gm.type = MyGameType::Private;
    gm.JoinedByID = false;
    mine->MatchPlayer();
    // The code is text, not a number: its leading zeros must survive into the clipboard and the
    // shared message.
    screen->updateRoomID("00420815");
    EXPECT_EQ(gm.privateRoomID, "00420815");
    screen->CopyText();
    EXPECT_EQ(device.recorders().clipboard->value, "00420815");
    screen->ShareCode();
    ASSERT_EQ(device.recorders().shares->shares.size(), 1u);
    const std::string& text = device.recorders().shares->shares[0].text;
    // The expectation uses the same constants as the screen, so it pins the order and the spacing
    // of the parts, not their wording.
    EXPECT_EQ(text, StaticStrings::SharePrivateLinkMessage + " 00420815\n\n" + StaticStrings::SharePrivateLinkMessage2 +
                        " " + ControlAvatars::StorePageAddress + StaticStrings::AndroidPackageName);
    screen->setCancelButton();
    EXPECT_TRUE(shown(screen->CancelButton));
}

TEST_F(MatchmakingScreen, OpponentRecordsFillTheirSlotOrAreRefused) {
    auto backend = std::make_unique<testing::RecordingBackend>();
    device.setService<IBackend>(std::move(backend));
    PlayFabManager& manager = PlayFabManager::createIn(device.engine());
    auto scripted = std::make_unique<headless::ScriptedImageDownload>();
    // Taken before ownership moves into the picture source. The object itself does not move, so
    // the reference still works for the final check.
    auto& downloads = *scripted;
    const std::string picture = "https://pictures.example/bo.png";
    downloads.images[picture] = {.address = picture, .format = "png", .width = 64, .height = 64, .bytes = {}};
    device.setService<PictureSource>(std::make_unique<PictureSource>(std::move(scripted)));
    device.frame();
    gm.type = MyGameType::FourPlayer;
    mine->MatchPlayer();
    // counted says whether the record takes the seat. A record without a login kind is refused,
    // and so is a guest without a name, while a social login without a name is accepted under a
    // fallback name and the first avatar.
    struct Case {
        const char* label;
        UserData record;
        bool counted;
        const char* name;
        const char* avatar;
    } cases[] = {
        {"no login kind", {{"PlayerName", entry("Ann")}}, false, "", ""},
        {"guest without name", {{"LoggedType", entry("Guest")}}, false, "", ""},
        {"guest", {{"LoggedType", entry("Guest")}, {"PlayerName", entry("Ann")}, {"AvatarIndex", entry("2")}}, true, "Ann", "avatar_2"},
        {"social without name", {{"LoggedType", entry("Facebook")}}, true, "Guest857643", "avatar_0"},
        {"social picture", {{"LoggedType", entry("Facebook")}, {"PlayerName", entry("Bo")}, {"AvatarIndex", entry("fb")},
                            {"PlayerAvatarUrl", entry("https://pictures.example/bo.png")}}, true, "Bo", "opponent:id-4"},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        gm.resetAllData();
        gm.currentPlayersCount = 1;
        // The ids run from id-0, so the fifth case is id-4, and its downloaded picture is filed as
        // "opponent:id-4".
        std::string opponent = "id-" + std::to_string(id++);
        gm.opponentsIDs[0] = opponent;
        // A new capture for each case, so the error logged for a refused record cannot be found
        // again in the next one.
        LogCapture cap;
        manager.opponentRecordArrived(c.record, 0, opponent);
        device.pollServices();  // the picture arrives
        EXPECT_EQ(gm.currentPlayersCount, c.counted ? 2 : 1);
        EXPECT_EQ(cap.contains("ERROR"), !c.counted);
        EXPECT_EQ(gm.opponentsNames[0], c.name);
        EXPECT_EQ(gm.opponentsAvatars[0], c.avatar);
        EXPECT_EQ(gm.opponentsIDs[0], opponent);  // the slot keeps the id either way
    }
    // Only the last record carries a picture address; avatars chosen by index must not cause a
    // download.
    EXPECT_EQ(downloads.requested, std::vector<std::string>{"https://pictures.example/bo.png"});
}

}  // namespace
}  // namespace ludo
