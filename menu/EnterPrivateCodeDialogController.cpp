// Joining a private room by its typed code.
#include "menu/EnterPrivateCodeDialogController.h"

#include <climits>

#include "config/GameManager.h"
#include "config/MyPlayerData.h"
#include "menu/GameConfigrationController.h"
#include "menu/InitMenuScript.h"
#include "online/PlayFabManager.h"
#include "base/Log.h"
#include "platform/Realtime.h"
#include "platform/engine/Button.h"
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/InputField.h"

namespace ludo {

namespace {

// Takes a typed room code, looks the room up and hands its fee to the shared game state before the
// game screen is started. The join button follows the length of the text, and pressing it starts
// an asynchronous lookup. A found room leads on to the fee and balance check, while a failed
// lookup opens the failure dialog. The fee has to be stored before the game screen starts.
constexpr std::size_t kCodeLength = 8;

// The fee may arrive as a number or as decimal text, and both end as an int. A missing entry gives
// no value, which the caller treats differently from a fee of zero.
std::optional<int> feeOf(const RoomProperties& properties) {
    auto pc = properties.find("pc");
    if (pc == properties.end()) return std::nullopt;
    if (auto* n = std::get_if<int>(&pc->second)) return *n;
    return parseDecimalInt(std::get<std::string>(pc->second));
}

}  // namespace

void EnterPrivateCodeDialogController::onCreated() {
    // Fields that are already set are kept; the component is looked up only where one is still
    // empty.
    if (inputField && !field) field = Handle<InputField>(inputField->getComponent<InputField>());
    if (joinButton && !join) join = Handle<Button>(joinButton->getComponent<Button>());
    if (join) join->setInteractable(false);
    Handle<EnterPrivateCodeDialogController> me(this);
    if (field) field->addValueChangedListener([me](const std::string&) {
        if (me) me->onValueChanged();
    });
}

void EnterPrivateCodeDialogController::onEnable() {
    // Cleared without notifying, because the change listener would see a text that is too short
    // and switch the hint on as soon as the dialog opens.
    if (field) field->setTextWithoutNotify("");
    if (confirmationText) confirmationText->setActive(false);
    if (join) join->setInteractable(false);
}

void EnterPrivateCodeDialogController::onValueChanged() {
    // Seven characters keep the button off and the hint on; eight or more do the reverse.
    bool enough = field && field->text().size() >= kCodeLength;
    if (confirmationText) confirmationText->setActive(!enough);
    if (join) join->setInteractable(enough);
}

void EnterPrivateCodeDialogController::JoinByRoomID() {
    GameManager& gm = GameManager::Instance();
    gm.JoinedByID = true;
    // Clears the fee of an earlier game; roomFound sets the real one once the lookup succeeds.
    gm.payoutCoins = 0;
    std::string code = field ? field->text() : std::string();
    IRealtime* realtime = device().service<IRealtime>();
    if (!realtime) return;
    Handle<EnterPrivateCodeDialogController> me(this);
    // Codes are never broadcast in the lobby list: the service answers a lookup by exact name.
    realtime->findRoom(
        code,
        [me, code](const RoomInfo& room) {
            if (!me) return;
            log("Rooms count: 1");
            me->roomFound(room.name, feeOf(room.customProperties));
        },
        [me](const ServiceError& error) {
            log("no rooms!");
            log(error.message);
            if (me && me->failedDialog) InitMenuScript::showWindow(me->failedDialog);
        });
}

// An unknown balance stops here with the dialog still open. Otherwise the game screen is started
// whether or not the room was joined: for a fee of 500, a balance of 500 joins and hides the
// dialog first, while 499 skips both steps.
void EnterPrivateCodeDialogController::roomFound(const std::string& code, std::optional<int> fee) {
    GameManager& gm = GameManager::Instance();
    if (fee) {
        gm.payoutCoins = *fee;
        auto coins = gm.myPlayerData.coinsFor("Join by code");
        if (!coins) return;
        if (*coins >= *fee) {
            if (auto* online = gm.playfabManager.get()) online->joinPrivateRoom(code);
            // The matchmaking screen takes over; the dialog is done.
            InitMenuScript::hideWindow(gameObject().handle());
        }
    } else {
        // A room without a fee is not a private room of this game: the balance check refuses it.
        gm.payoutCoins = INT_MAX;
    }
    startConfigured();
}

void EnterPrivateCodeDialogController::startConfigured() {
    if (!GameConfiguration) return;
    if (auto* screen = GameConfiguration->getComponent<GameConfigrationController>()) screen->startGame();
}

}  // namespace ludo
