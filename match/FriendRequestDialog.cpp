// Friend request dialog of the game scene.
#include "match/FriendRequestDialog.h"

#include "platform/Backend.h"
#include "base/Log.h"
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"

namespace ludo {

// Offers a received friend request and answers it through the backend. showFriendRequest stores
// the sender that accept later adds, so it must come first; with no sender id or backend, accept
// just closes the dialog.
void FriendRequestDialog::showFriendRequest(const std::string& id, const std::string& name) {
    senderId = id;
    senderName = name;
    if (message) message->setText(name + " want to add you to Friends");
    if (window) window->setActive(true);
}

void FriendRequestDialog::accept() {
    if (window) window->setActive(false);
    auto* backend = device().service<IBackend>();
    if (!backend || senderId.empty()) return;
    // The callbacks capture this copy instead of the dialog, which may be gone when the answer
    // arrives.
    Handle<GameObject> added = addedFriendWindow;
    backend->addFriend(
        senderId,
        [added] {
            log("Added friend successfully");
            if (added) added->setActive(true);
        },
        [added](const ServiceError& e) {
            log("Error adding friend: " + std::string(errorCodeName(e.code)));
            if (added) added->setActive(true);
        });
}

void FriendRequestDialog::decline() {
    if (window) window->setActive(false);
}

}  // namespace ludo
