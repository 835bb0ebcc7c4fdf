// Match controller: lifecycle, match setup and the start wait.
#include "match/GameGUIController.h"

#include <algorithm>

#include "config/EnumPhoton.h"
#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "match/MatchEvents.h"
#include "match/PlayerAvatarController.h"
#include "match/StaticGameVariablesController.h"
#include "match/UpdatePlayerTimer.h"
#include "platform/Backend.h"
#include "base/Log.h"
#include "platform/SeatLook.h"
#include "platform/engine/Button.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"
#include "rules/BoardBuilder.h"
#include "rules/GameDiceController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPawnController.h"
#include "rules/MatchEventChannel.h"

namespace ludo {

namespace {

// Byte channels become fractions of 1: 255 gives 1.0 and 51 gives 0.2. Dividing by a float
// matters, as integer division would turn every channel below 255 into 0.
Color toColor(seating::Colour c) {
    return Color{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

}  // namespace

IRealtime* GameGUIController::realtime() const { return device().service<IRealtime>(); }

// False both without a realtime service and outside a room, so after a true answer callers use
// realtime() without a null check.
bool GameGUIController::inRoom() const {
    auto* rt = realtime();
    return rt && rt->isInRoom();
}

// Outside a room the event is dropped, not kept for later, so offline play can call this freely.
void GameGUIController::raise(int code, EventPayload payload) {
    if (inRoom()) realtime()->raiseEvent(code, std::move(payload));
}

// setupMatch also uses this to fill an empty myId; if the service has no nick name either, the
// result is empty.
std::string GameGUIController::localNick() const {
    if (auto* rt = realtime(); rt && !rt->nickName().empty()) return rt->nickName();
    return myId;
}

// Subscribes at creation rather than in start(), so room events are heard before the match setup
// has run. The handler holds a Handle instead of a bare this and does nothing once the controller
// is gone.
void GameGUIController::onCreated() {
    // Nothing to pump until the match setup installs the held events.
    setIdle(true);
    if (auto* rt = realtime()) {
        Handle<GameGUIController> self(this);
        eventHandlerId_ = rt->addEventHandler([self](const RealtimeEvent& e) {
            if (self) self->OnEvent(e);
        });
        rt->addListener(*this);
        listening_ = true;
    }
}

// listening_ is set only when onCreated registered, so eventHandlerId_ is a real registration
// whenever it is handed back here.
void GameGUIController::onDestroy() {
    if (auto* rt = realtime(); rt && listening_) {
        rt->removeEventHandler(eventHandlerId_);
        rt->removeListener(*this);
    }
    listening_ = false;
}

void GameGUIController::start() {
    // The flag is set before the work, so a second start() cannot charge the entry fee or count
    // the bots as ready again.
    if (setupDone_) return;
    setupDone_ = true;
    setupMatch();
}

// The order of the steps matters: myId must be known before the player list is built, the list
// before myIndex is looked up, and myIndex before the seats are given out. The start wait comes
// last, when bots and absent players are already counted as ready.
void GameGUIController::setupMatch() {
    auto& gm = GameManager::Instance();
    requiredToStart = gm.type == MyGameType::Private ? 2 : gm.requiredPlayers;
    raise(code(EnumPhoton::ReadyToPlay), events::encodeReadyToPlay());

    applyOrientation(engine().random().rangeInclusive(0, 3));
    chargeTable();

    currentPlayerIndex = 0;
    if (auto* holder = engine().find(StaticGameVariablesController::ObjectName, true)) {
        if (auto* vars = holder->getComponent<StaticGameVariablesController>()) emojiSprites = vars->emoji;
    }
    if (auto* backend = device().service<IBackend>()) myId = backend->accountId();
    // Without an account id the nick name identifies the local player, both in the player list and
    // in the search for myIndex.
    if (myId.empty()) myId = localNick();

    learnRoomMembers();
    buildPlayerList();
    const int n = static_cast<int>(playerObjects.size());
    ActivePlayersInRoom = n;
    // A private room of three or four would otherwise start once two are ready, and a device
    // still loading would miss the first turns' events for good: wait for everyone seated.
    if (gm.type == MyGameType::Private) requiredToStart = std::max(2, n);

    auto it = std::find_if(playerObjects.begin(), playerObjects.end(),
                           [&](const auto& p) { return p->id == myId; });
    myIndex = it == playerObjects.end() ? 0 : static_cast<int>(it - playerObjects.begin());
    gm.myPlayerIndex = myIndex;
    seatPlayers();

    // A first player outside the list falls back to player 0: with n = 2, a stored 3 gives 0 and a
    // stored 1 stays 1.
    currentPlayerIndex = gm.firstPlayerInGame >= 0 && gm.firstPlayerInGame < n ? gm.firstPlayerInGame : 0;
    gm.playerObjects = playerObjects;
    gm.currentPlayer = n > 0 ? playerObjects[currentPlayerIndex] : nullptr;

    showPrizes();

    // In these two modes the locks are shown and the rule that a player must kill an opponent
    // before entering home is switched on, so picture and rule agree.
    const bool locks = gm.mode == MyGameMode::Quick || gm.mode == MyGameMode::Master;
    for (auto& p : playerObjects)
        if (locks && p->homeLockObjects) p->homeLockObjects->setActive(true);
    gm.needToKillOpponentToEnterHome = locks;

    // Bots have no device to announce itself, so they are counted as ready here; otherwise the
    // start wait would fall short by their number.
    for (auto& p : playerObjects)
        if (p->isBot) ++gm.readyPlayersCount;

    // Sizes its per-player lists from playerObjects, so the list must be complete and in its final
    // order by now.
    installOrderedEvents();
    markPlayersAlreadyGone();
    CheckPlayersIfShouldFinishGame();
    waitForPlayersToStart();
}

namespace {

// The rules controller's channel: what it sends goes out at once; what it hears is released by
// the match controller in turn order.
class OrderedRulesChannel : public IMatchEventChannel {
public:
    OrderedRulesChannel(Handle<GameGUIController> gui, IRealtime* realtime) : gui_(gui), realtime_(realtime) {}
    void raise(int code, EventPayload payload) override {
        if (realtime_ && realtime_->isInRoom()) realtime_->raiseEvent(code, std::move(payload));
    }
    // There is room for one handler: a later subscription replaces the earlier one. That is why
    // the returned id is a constant and unsubscribe ignores the id it gets.
    int subscribe(std::function<void(const RealtimeEvent&)> handler) override {
        if (gui_) gui_->setRulesEventHandler(std::move(handler));
        return 1;
    }
    void unsubscribe(int) override {
        if (gui_) gui_->setRulesEventHandler(nullptr);
    }
    ICheckedDice* checkedDice() override { return realtime_ ? realtime_->checkedDice() : nullptr; }

private:
    Handle<GameGUIController> gui_;
    IRealtime* realtime_;
};

}  // namespace

// Puts the turn-ordered queue between the room's events and the rules controller, then hands the
// rules their sender check and their channel.
void GameGUIController::installOrderedEvents() {
    const int n = static_cast<int>(playerObjects.size());
    turnsStarted_.assign(n, 0);
    // -1 lies below any count in turnsStarted_, which begins at 0, so no player's turn looks ended
    // before it has begun.
    turnEndedAt_.assign(n, -1);
    initSeatPlayers();
    // The callbacks may hold a bare this because the queue is a member and is destroyed with the
    // controller.
    ordered_ = std::make_unique<TurnOrderedEvents>(
        [this](int p, const TurnOrderedEvents::Item& item) { return mayRelease(p, item); },
        [this](int p, const TurnOrderedEvents::Item& item) { release(p, item); },
        // The per-frame pump has work only while a person's events are held.
        [this](bool anyHeld) { setIdle(!anyHeld); });
    setIdle(true);
    auto* rulesObject = engine().find(kRulesObject, true);
    auto* rules = rulesObject ? rulesObject->getComponent<LudoGameController>() : nullptr;
    // Without a rules controller rules_ stays empty, and afterBoard then runs its actions at once.
    if (!rules) return;
    rules_ = Handle<LudoGameController>(rules);
    Handle<GameGUIController> self(this);
    // The rules act on a peer's roll or move only when it comes from that player's device.
    rules->senderCheck = [self](const RealtimeEvent& e, int playerIndex) {
        if (!self) return false;
        if (playerIndex < 0 || playerIndex >= static_cast<int>(self->playerObjects.size())) return false;
        const auto& p = self->playerObjects[playerIndex];
        if (self->standInRelease_ == playerIndex && !p->isBot) return true;
        // A bot's seat is refused whoever the sender is. An actor the room has not named yields an
        // empty nick name, which does not match a player's id.
        if (p->isBot || self->senderNick(e.sender) != p->id) {
            log("Ignored event " + std::to_string(e.code) + ": sender is not player " + std::to_string(playerIndex));
            return false;
        }
        return true;
    };
    rules->setEventChannel(std::make_unique<OrderedRulesChannel>(self, realtime()));
    rules->rollsCheckedOnArrival = true;
}

void GameGUIController::update() {
    if (ordered_) ordered_->pump();
}

// Board rotation and seat colours come from the same orientation entry, so both have to be applied
// together for the seats to match the picture under them.
void GameGUIController::applyOrientation(int f) {
    orientation = f;
    const auto o = seating::orientationFor(f);
    const SeatPalette palette = paletteFromSetting(device().preferences().getInt(StaticStrings::SeatPaletteKey, 0));
    if (ludoBoard) {
        ludoBoard->transform().rotation = o.boardRotation;
        if (auto* board = ludoBoard->getComponent<Image>()) board->setPicture(boardPicture(palette));
    }
    for (int s = 0; s < 4; ++s) {
        // The stored colours may have been changed in the scene; map the table's defaults to them.
        auto colour = o.seatColours[s];
        // Green is the default: a table colour that is not red, blue or yellow takes colorGreen
        // and the green shape.
        SeatHue hue = SeatHue::Green;
        if (colour == seating::colorRed) colour = colorRed, hue = SeatHue::Red;
        else if (colour == seating::colorBlue) colour = colorBlue, hue = SeatHue::Blue;
        else if (colour == seating::colorYellow) colour = colorYellow, hue = SeatHue::Yellow;
        else colour = colorGreen;
        // Another palette replaces the scene's stored colours altogether; only the hue found above
        // carries over.
        if (palette != SeatPalette::Standard) {
            const Rgb8 c = seatRgb(hue, palette);
            colour = {c.r, c.g, c.b, 255};
        }
        const Color c = toColor(colour);
        if (diceBackgrounds[s]) diceBackgrounds[s]->setColor(c);
        for (auto& square : seatSquares[s])
            if (square) square->setColor(c);
        for (auto* list : {&playersPawnsColors[s], &playersPawnsMultiple[s]})
            for (auto& obj : list->objectsArray)
                if (obj)
                    if (auto* img = obj->getComponent<Image>()) img->setColor(c);
        // The shape goes with the colour, so a player's shape is the one his colour has here.
        const std::string shape = shapePicture(shapeOf(hue));
        // Shape marks sit in three places: as children of the pawns, in the seat's own list, and
        // as children of the squares. They are gathered first so that all get the same picture.
        std::vector<GameObject*> marks;
        for (auto& pawn : PlayersPawns[s].objectsArray)
            if (pawn)
                if (GameObject* mark = pawn->findChild(kShapeMarkObject)) marks.push_back(mark);
        for (auto& obj : seatShapes[s].objectsArray)
            if (obj) marks.push_back(obj.get());
        for (auto& square : seatSquares[s])
            if (square)
                if (GameObject* mark = square->gameObject().findChild(kShapeMarkObject)) marks.push_back(mark);
        for (GameObject* mark : marks)
            if (auto* img = mark->getComponent<Image>()) img->setPicture(shape);
    }
}

void GameGUIController::chargeTable() {
    auto& gm = GameManager::Instance();
    // Nothing witnesses an offline match: it costs nothing and counts for nothing.
    if (gm.offlineMode) return;
    auto& data = gm.myPlayerData;
    auto coins = data.coinsFor("Entry fee");
    // When the coins cannot be read nothing is written, so the match is not counted as played
    // either.
    if (!coins) return;
    int played = 0;
    try {
        // A negative stored count is treated as 0, so the write below makes it 1.
        played = std::max(data.GetPlayedGamesCount(), 0);
    } catch (const PlayerDataError& e) {
        log(std::string("Games played unreadable: ") + e.what());
    }
    // Balance and count go out in one update: 1000 coins with a stake of 100 and 4 games played
    // become 900 and 5.
    data.UpdateUserData({{std::string(MyPlayerData::CoinsKey), std::to_string(*coins - gm.payoutCoins)},
                         {std::string(MyPlayerData::GamesPlayedKey), std::to_string(played + 1)}});
}

// Fills three parallel lists, the local player first, and then creates the players from them in
// the order shared by the match.
void GameGUIController::buildPlayerList() {
    auto& gm = GameManager::Instance();
    names.clear();
    avatars.clear();
    PlayersIDs.clear();
    names.push_back(gm.nameMy);
    avatars.push_back(gm.avatarMy);
    PlayersIDs.push_back(myId);
    // A slot without an id is skipped with its name and picture, so the three stay paired.
    for (std::size_t s = 0; s < gm.opponentsIDs.size(); ++s) {
        if (gm.opponentsIDs[s].empty()) continue;
        PlayersIDs.push_back(gm.opponentsIDs[s]);
        // Names and pictures may be shorter than the id list; a missing entry becomes an empty
        // string instead of a read past the end.
        names.push_back(s < gm.opponentsNames.size() ? gm.opponentsNames[s] : std::string());
        avatars.push_back(s < gm.opponentsAvatars.size() ? gm.opponentsAvatars[s] : std::string());
    }
    std::vector<std::shared_ptr<PlayerObject>> created;
    for (std::size_t i = 0; i < PlayersIDs.size(); ++i)
        created.push_back(PlayerObject::create(names[i], PlayersIDs[i], avatars[i]));
    playerObjects.clear();
    // Each k is an index into created. The order is worked out from the ids alone, since every
    // device lists itself first above while the player indexes in events must mean the same person
    // everywhere.
    for (int k : seating::sortOrder(PlayersIDs)) playerObjects.push_back(created[k]);
    for (auto& p : playerObjects) log(p->id);
}

// Ties each player to the scene objects of his seat. Needs myIndex and the sorted playerObjects;
// seats left over are hidden with their pawns and dice.
void GameGUIController::seatPlayers() {
    const int n = static_cast<int>(playerObjects.size());
    seatOf_ = seating::seatsByPlayerIndex(myIndex, n, SecondPlayerOnDiagonal);
    for (int s : seating::unusedSeats(myIndex, n, SecondPlayerOnDiagonal)) {
        if (Players[s]) Players[s]->setActive(false);
        for (auto& pawn : PlayersPawns[s].objectsArray)
            if (pawn) pawn->setActive(false);
        if (PlayersDices[s]) PlayersDices[s]->gameObject().setActive(false);
    }
    ActivePlayers.clear();
    for (int l = 0; l < n; ++l) {
        // Walks round from the local player: with n = 4 and myIndex = 2 the order is 2, 3, 0, 1,
        // and ActivePlayers is filled in that order.
        const int b = (myIndex + l) % n;
        const int seat = seatOf_[b];
        if (seat < 0) continue;
        auto& p = *playerObjects[b];
        p.timer = PlayersTimers[seat] ? Handle<UpdatePlayerTimer>(PlayersTimers[seat]->getComponent<UpdatePlayerTimer>())
                                      : Handle<UpdatePlayerTimer>();
        p.ChatBubble = PlayersChatBubbles[seat];
        p.ChatBubbleText = PlayersChatBubblesText[seat];
        p.ChatbubbleImage = PlayersChatBubblesImage[seat];
        p.dice = PlayersDices[seat];
        p.pawns.clear();
        for (auto& obj : PlayersPawns[seat].objectsArray) {
            Handle<LudoPawnController> pawn(obj ? obj->getComponent<LudoPawnController>() : nullptr);
            if (pawn) pawn->setPlayerIndex(b);
            // An empty handle is added too, so a pawn's position in the list stays equal to its
            // position in the scene's list.
            p.pawns.push_back(pawn);
        }
        p.homeLockObjects = HomeLockObjects[seat];
        p.AvatarObject = Players[seat];
        ActivePlayers.push_back(Players[seat]);
        // frameOf reads the AvatarObject assigned just above, so the name and picture can only be
        // set after it.
        if (auto* frame = frameOf(b)) {
            if (frame->Name) frame->Name->setText(p.name);
            if (frame->Avatar && !p.avatar.empty()) frame->Avatar->setPicture(p.avatar);
        }
        if (seat != 0 && PlayersAvatarsButton[seat]) {
            auto& button = *PlayersAvatarsButton[seat];
            button.removeAllClickListeners();
            Handle<GameGUIController> self(this);
            // The listener keeps its own copy of the id, because p is a reference that ends with
            // this pass of the loop.
            const std::string id = p.id;
            button.addClickListener([self, id] {
                if (self) self->ButtonClick(id);
            });
        }
    }
}

void GameGUIController::showPrizes() {
    const auto prizes = seating::prizesFor(static_cast<int>(playerObjects.size()),
                                           GameManager::Instance().payoutCoins);
    firstPlacePrize = prizes.first;
    secondPlacePrize = prizes.second;
    if (firstPrizeText) firstPrizeText->setText(std::to_string(firstPlacePrize));
    if (secondPrizeText) secondPrizeText->setText(std::to_string(secondPlacePrize));
    // With no second prize its display is hidden and the first prize moves into its place.
    if (secondPlacePrize == 0 && SecondPrizeObject) {
        SecondPrizeObject->setActive(false);
        if (firstPrizeObject) firstPrizeObject->transform().position = SecondPrizeObject->transform().position;
    }
}

// Catches people who left between matchmaking and this setup. Without a room every other person
// counts as absent.
void GameGUIController::markPlayersAlreadyGone() {
    auto& gm = GameManager::Instance();
    const auto* room = inRoom() ? realtime()->currentRoom() : nullptr;
    for (int i = 0; i < static_cast<int>(playerObjects.size()); ++i) {
        const auto& p = playerObjects[i];
        if (p->isBot || p->id == myId) continue;
        bool present = false;
        if (room)
            for (const auto& member : room->players) present |= member.nickName == p->id;
        if (present) continue;
        // Someone who is gone will not announce himself, so he is counted as ready to keep the
        // start wait from hanging on him.
        ++gm.readyPlayersCount;
        log("Ready players: " + std::to_string(gm.readyPlayersCount));
        setPlayerDisconnected(i);
    }
}

void GameGUIController::dropPlayersNeverReady() {
    // The timeout is not cancelled when the match starts, so it has to end here once everyone is
    // ready or the finish window is up.
    if (AllPlayersReady || FinishWindowActive) return;
    auto& gm = GameManager::Instance();
    const auto* room = inRoom() ? realtime()->currentRoom() : nullptr;
    if (!room) return;
    for (int i = 0; i < static_cast<int>(playerObjects.size()); ++i) {
        const auto& p = playerObjects[i];
        if (p->isBot || p->id == myId || !isPlaying(i)) continue;
        // Readiness is recorded by actor number while players are known by nick name; the room's
        // member list links the two.
        bool ready = false;
        for (const auto& member : room->players)
            if (member.nickName == p->id)
                ready |= std::find(gm.readyActorNumbers.begin(), gm.readyActorNumbers.end(), member.actorNumber) !=
                         gm.readyActorNumbers.end();
        if (ready) continue;
        log("Player never ready, treated as departed: " + p->id);
        departed(p->id);
    }
}

// Checks every 0.1 seconds by scheduling itself again until enough players are ready, then begins
// the first turn.
void GameGUIController::waitForPlayersToStart() {
    auto& gm = GameManager::Instance();
    // This method runs again on each check, and the flag keeps the timeout counting from the first
    // one.
    if (!readyTimeoutArmed_) {
        readyTimeoutArmed_ = true;
        schedule("readyTimeout", ReadyTimeout, [this] { dropPlayersNeverReady(); });
    }
    log("Waiting for players " + std::to_string(gm.readyPlayersCount) + " - " +
        std::to_string(requiredToStart));
    schedule("waitForPlayersToStart", 0.1f, [this] {
        if (GameManager::Instance().readyPlayersCount < requiredToStart) {
            waitForPlayersToStart();
            return;
        }
        AllPlayersReady = true;
        if (!FinishWindowActive && !playerObjects.empty()) SetTurn();
    });
}

// Without a rules controller there are no walks to wait for, so the action runs before this
// returns; otherwise it may run later, and is skipped if the controller is gone by then.
void GameGUIController::afterBoard(std::function<void()> action) {
    if (rules_) {
        Handle<GameGUIController> self(this);
        rules_->whenBoardAtRest([self, action = std::move(action)] {
            if (self) action();
        });
    } else {
        action();
    }
}

void GameGUIController::learnRoomMembers() {
    if (!inRoom()) return;
    // Entries are added or overwritten but not removed, which is what keeps departed members known
    // to senderNick.
    if (const auto* room = realtime()->currentRoom())
        for (const auto& member : room->players) actorNicks_[member.actorNumber] = member.nickName;
}

std::string GameGUIController::senderNick(int actor) {
    // Departed members stay known: their last events may still be on the way to us.
    auto it = actorNicks_.find(actor);
    if (it != actorNicks_.end()) return it->second;
    // An unknown actor may have joined since the last look, so the member list is read once more
    // before giving up with an empty name.
    learnRoomMembers();
    it = actorNicks_.find(actor);
    return it == actorNicks_.end() ? std::string() : it->second;
}

void GameGUIController::onPlayerEnteredRoom(const RealtimePlayer& player) {
    // Recorded on entry, so the name is known even if this member leaves before sending anything.
    actorNicks_[player.actorNumber] = player.nickName;
}

// Null for an index outside the player list, for a seat without a frame object, and for a frame
// without the component; isPlaying turns each of these into false.
PlayerAvatarController* GameGUIController::frameOf(int playerIndex) const {
    if (playerIndex < 0 || playerIndex >= static_cast<int>(playerObjects.size())) return nullptr;
    const auto& frame = playerObjects[playerIndex]->AvatarObject;
    return frame ? frame->getComponent<PlayerAvatarController>() : nullptr;
}

// -1 stands for no seat, also before seatPlayers has filled the list.
int GameGUIController::seatOf(int playerIndex) const {
    return playerIndex >= 0 && playerIndex < static_cast<int>(seatOf_.size()) ? seatOf_[playerIndex] : -1;
}

bool GameGUIController::isPlaying(int playerIndex) const {
    auto* frame = frameOf(playerIndex);
    return frame && frame->Active;
}

UpdatePlayerTimer* GameGUIController::timerOf(int playerIndex) const {
    if (playerIndex < 0 || playerIndex >= static_cast<int>(playerObjects.size())) return nullptr;
    return playerObjects[playerIndex]->timer.get();
}

}  // namespace ludo
