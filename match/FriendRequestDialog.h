// The dialog that offers a friend request received during a match: "<name> want to add you to
// Friends", with accept (adds the sender as a friend in return) and decline.
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class GameObject;
class Text;

class FriendRequestDialog : public Component {
public:
    Handle<GameObject> window;
    Handle<Text> message;
    // Shown when the backend has answered an accepted request, whatever the answer.
    Handle<GameObject> addedFriendWindow;
    std::string senderId;
    std::string senderName;

    void showFriendRequest(const std::string& id, const std::string& name);
    void accept();
    void decline();
};

}  // namespace ludo
