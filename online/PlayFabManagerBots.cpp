// Bot fill-in: the shared schedule written into quick-match rooms, and seating bots in the
// free opponent slots once the wait for people has run out.
#include "config/EnumPhoton.h"
#include "config/GameManager.h"
#include "online/BotMoves.h"
#include "online/ControlAvatars.h"
#include "online/PlayFabManager.h"
#include "base/Log.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"

namespace ludo {

namespace {

// Every device of the room seats the bots itself, so a bot's picture and name are drawn from
// what the devices share (the room's name and the bot's slot), never from a device's own
// generator: otherwise each device would show the same bot with a different face and name.
Random sharedBotDraw(const std::string& roomName, int slot) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the room name
    for (unsigned char c : roomName) h = (h ^ c) * 1099511628211ull;
    return Random(h ^ (static_cast<std::uint64_t>(slot) + 1) * 0x9E3779B97F4A7C15ull);
}

}  // namespace

std::string PlayFabManager::generateBotMoves() {
    Random& random = engine().random();
    BotMoves moves = drawBotMoves(
        GameManager::Instance().playerTime,
        [&random](int lo, int hi) { return random.rangeInclusive(lo, hi); },
        [&random](float lo, float hi) { return random.rangeFloat(lo, hi); });
    return formatBotMoves(moves);
}

void PlayFabManager::extractBotMoves(std::string_view data) {
    auto moves = parseBotMoves(data);
    if (!moves) {
        // All or nothing: a damaged schedule leaves the previous one in place.
        log("Bot moves unreadable, keeping the previous schedule");
        return;
    }
    GameManager& gm = GameManager::Instance();
    gm.botDiceValues = std::move(moves->diceValues);
    gm.botDelays = std::move(moves->delays);
}

void PlayFabManager::StartGameWithBots() {
    IRealtime* r = realtime();
    if (!r || !r->isMasterClient()) {
        log("Not Master client");
        return;
    }
    const RealtimeRoom* room = r->currentRoom();
    if (room && room->playerCount() < GameManager::Instance().requiredPlayers) {
        log("Master Client");
        LoadBots();
    }
}

void PlayFabManager::LoadBots() {
    log("Close room - add bots");
    closeRoom();
    IRealtime* r = realtime();
    if (r && r->isMasterClient()) {
        auto me = self();
        schedule("AddBots", 3.0f, [me] {
            if (me) me->AddBots();
        });
    } else {
        AddBots();
    }
}

void PlayFabManager::AddBots() {
    log("Add Bots with delay");
    GameManager& gm = GameManager::Instance();
    IRealtime* r = realtime();
    const RealtimeRoom* room = r ? r->currentRoom() : nullptr;
    // Left the room meanwhile: there is no table to fill.
    if (!room || room->playerCount() >= gm.requiredPlayers) return;
    if (r->isMasterClient()) r->raiseEvent(code(EnumPhoton::StartWithBots), {});
    for (int i = 0; i <= gm.requiredPlayers - 2 && i < static_cast<int>(gm.opponentsIDs.size()); ++i) {
        if (gm.opponentsIDs[static_cast<std::size_t>(i)].empty()) botSeatings_.push_back(startRoutine(AddBot(i)));
    }
}

void PlayFabManager::stopBotSeating() {
    cancelScheduled("AddBots");
    for (RoutineId id : botSeatings_) stopRoutine(id);
    botSeatings_.clear();
}

void PlayFabManager::prepareOfflineMatch(int players) {
    GameManager& gm = GameManager::Instance();
    gm.requiredPlayers = players;
    gm.readyPlayersCount = 1;
    gm.readyActorNumbers.clear();
    gm.currentPlayersCount = 1;
    extractBotMoves(generateBotMoves());
    gm.firstPlayerInGame = engine().random().rangeInclusive(0, players - 1);
    // One device only: its own generator picks the bots' names and pictures.
    Random& draw = engine().random();
    const int last = static_cast<int>(avatarSprites.size()) - 2;
    for (std::size_t slot = 0; slot < gm.opponentsIDs.size(); ++slot) {
        const bool bot = static_cast<int>(slot) < players - 1;
        gm.opponentsIDs[slot] = bot ? "_BOT" + std::to_string(slot) : std::string();
        gm.opponentsNames[slot] = bot ? "Guest" + std::to_string(draw.rangeExclusive(100000, 999999)) : std::string();
        gm.opponentsAvatars[slot] =
            !bot || avatarSprites.empty()
                ? std::string()
                : avatarSprites[static_cast<std::size_t>(draw.rangeInclusive(0, last < 0 ? 0 : last))];
        if (bot) ++gm.currentPlayersCount;
    }
    log("Offline match for " + std::to_string(players) + " players");
}

Routine PlayFabManager::AddBot(int i) {
    Random& random = engine().random();
    co_await WaitSeconds{random.rangeFloat(0.0f, 0.9f) + static_cast<float>(i)};
    GameManager& gm = GameManager::Instance();
    auto slot = static_cast<std::size_t>(i);
    IRealtime* r = realtime();
    const RealtimeRoom* room = r ? r->currentRoom() : nullptr;
    // The room was left while this bot waited: its seat belongs to no table any more.
    if (!room) co_return;
    Random shared = sharedBotDraw(room ? room->name : std::string(), i);
    // The last picture of the table is never given to a bot.
    int last = static_cast<int>(avatarSprites.size()) - 2;
    gm.opponentsAvatars[slot] =
        avatarSprites.empty() ? std::string()
                              : avatarSprites[static_cast<std::size_t>(shared.rangeInclusive(0, last < 0 ? 0 : last))];
    std::string id = "_BOT" + std::to_string(i);
    gm.opponentsIDs[slot] = id;
    gm.opponentsNames[slot] = "Guest" + std::to_string(shared.rangeExclusive(100000, 999999));
    log("Name: " + gm.opponentsNames[slot]);
    if (auto* screen = gm.controlAvatars.get()) screen->PlayerJoined(i, id);
}

}  // namespace ludo
