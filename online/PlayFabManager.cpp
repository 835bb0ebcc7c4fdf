// The online manager's life: creation, start, the per-frame chat service, going online after a
// login and going offline again.
#include "online/PlayFabManager.h"

#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "online/OnlinePorts.h"
#include "base/Log.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace ludo {

namespace {

// Strips six ASCII whitespace characters from both ends, whatever the locale; text made only of
// them becomes empty. Only the view shrinks until the copy at the end.
std::string trimmed(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

PlayFabManager& PlayFabManager::createIn(Engine& engine) {
    return engine.createObject(ObjectName).addComponent<PlayFabManager>();
}

IBackend* PlayFabManager::backend() const { return device().service<IBackend>(); }
IRealtime* PlayFabManager::realtime() const { return device().service<IRealtime>(); }

void PlayFabManager::onCreated() {
    GameManager& gm = GameManager::Instance();
    // Exactly one manager per device: a login scene loaded again while the kept manager still
    // lives must not make a second one.
    if (gm.playfabManager && gm.playfabManager.get() != this) {
        // Returns before anything is registered, so the listener flags stay false and onDestroy
        // has nothing to remove for this duplicate.
        gameObject().destroy();
        return;
    }
    if (IBackend* b = backend()) b->setTitleId(StaticStrings::PlayFabTitleID);
    if (IRealtime* r = realtime()) {
        r->addListener(*this);
        realtimeListening_ = true;
        auto me = self();
        // The handler goes through a handle, so an event delivered after the manager is destroyed
        // is dropped.
        eventHandlerId_ = r->addEventHandler([me](const RealtimeEvent& e) {
            if (me) me->OnEvent(e.code, e.payload, e.sender);
        });
    }
    engine().keepAcrossLoads(gameObject());
    gm.playfabManager = self();
}

void PlayFabManager::start() {
    GameManager& gm = GameManager::Instance();
    // A duplicate turned away in onCreated must not change the connection's settings either.
    if (gm.playfabManager.get() != this) return;
    if (IRealtime* r = realtime()) r->setBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
    avatarSprites = AvatarPictureTable::current().avatars;
}

void PlayFabManager::update() {
    if (chatClient) chatClient->service();
}

// Removes only what was really registered, going by the id and the two flags. Clearing them
// afterwards makes a repeated call harmless.
void PlayFabManager::onDestroy() {
    if (IRealtime* r = realtime()) {
        if (eventHandlerId_) r->removeEventHandler(eventHandlerId_);
        if (realtimeListening_) r->removeListener(*this);
    }
    if (chatClient && chatListening_) chatClient->removeListener(*this);
    eventHandlerId_ = 0;
    realtimeListening_ = chatListening_ = false;
}

// --- going online -----------------------------------------------------------------------------

void PlayFabManager::GetPhotonToken() {
    IBackend* b = backend();
    if (!b) return;
    auto me = self();
    // The token opens the rest of the login: connect to realtime, keep the token, request the
    // player's record and connect to chat. Either request failing ends in the connection-lost
    // window.
    b->getRealtimeToken(
        trimmed(StaticStrings::PhotonAppID),
        [me](const std::string& token) {
            if (!me) return;
            if (IRealtime* r = me->realtime()) {
                r->connect(RealtimeAuth{me->PlayFabId, token, me->PlayFabId},
                           trimmed(StaticStrings::PhotonAppID), GameVersion);
                r->setNickName(me->PlayFabId);
            }
            // Stored before connectToChat below, since chat uses the same token.
            me->authToken = token;
            me->getPlayerDataRequest();
            me->connectToChat();
        },
        [me](const ServiceError& error) {
            log(error.message);
            // Rather than a loading screen with no way out.
            if (me) me->showConnectionLost();
        });
}

void PlayFabManager::getPlayerDataRequest() {
    log("Get player data request!!");
    IBackend* b = backend();
    if (!b) return;
    auto me = self();
    b->getUserData(
        PlayFabId,
        [me](const UserData& record) {
            // The record is kept even if the manager is gone by now; only the wait for the menu
            // needs the manager.
            GameManager::Instance().myPlayerData = MyPlayerData(record, true);
            log("Get player data request finish!!");
            if (me) me->startWaitForMenu();
        },
        [me](const ServiceError& error) {
            log("Data updated error " + error.message);
            if (me) me->showConnectionLost();
        });
}

// Polls every 0.1 seconds until the connection is on the master server and in the lobby. It starts
// only once the player's record has arrived, so the menu opens with data in place.
void PlayFabManager::startWaitForMenu() {
    cancelScheduled("waitForMenu");
    auto me = self();
    auto check = [me] {
        if (!me || !me->isInMaster || !me->isInLobby) return;
        // The manager outlives scene loads, so a repeat left running would load the menu again at
        // each tick.
        me->cancelScheduled("waitForMenu");
        me->engine().loadScene("MenuScene");
    };
    scheduleRepeating("waitForMenu", 0.1f, 0.1f, check);
}

// --- going offline ----------------------------------------------------------------------------

void PlayFabManager::switchUser() {
    // Taken before destroy(), because engine() can't be called on a destroyed component.
    Engine& eng = engine();
    destroy();
    // From here on this object is gone: only locals are used.
    OnlinePorts& ports = OnlinePorts::current();
    if (auto* signIn = ports.signIn.get()) signIn->destroy();
    if (auto* window = ports.connectionLost.get()) window->destroy();
    GameManager& gm = GameManager::Instance();
    gm.avatarMy.clear();
    gm.logged = false;
    // The old account's state is cleared before the login scene loads, so the new scene doesn't
    // start with it.
    gm.resetAllData();
    eng.loadScene("LoginSplash");
}

void PlayFabManager::destroy() {
    // Makes a second call, or one during destruction, do nothing.
    if (!alive() || gameObject().isDestroying()) return;
    // Immediate, so that switchUser loads the login scene with no manager left; onCreated would
    // otherwise treat the new one as a duplicate.
    engine().destroyImmediate(gameObject());
}

}  // namespace ludo
