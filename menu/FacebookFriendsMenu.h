// The friends screen of the menu: the account's friends with name, avatar and online status, a
// name filter, removing a friend after a confirmation, and challenging a friend to the private
// room the player has open. The online manager fills it (friends list, names as they arrive,
// status changes from the chat service); the screen loads each friend's avatar itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "online/OnlinePorts.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"

namespace ludo {

class Button;
class GameObject;
class Image;
class InputField;
class PlayFabManager;
class Text;

class FacebookFriendsMenu : public Component, public IFriendsScreen {
public:
    Handle<GameObject> list;
    // Makes one friend item under the given parent: "FriendName" (text), "InviteFriendButton",
    // "DeleteFriend" (buttons), "Avatar/FriendAvatar" (image), with a PlayFabFriendScript.
    std::function<GameObject&(GameObject& parent)> friendPrefab2;
    Handle<GameObject> friendsMenu;
    Handle<GameObject> mainMenu;
    Handle<InputField> filterInputField;
    Handle<PlayFabManager> playFabManager;
    Handle<GameObject> confirmDialog;
    Handle<Text> confirmDialogText;
    Handle<Button> confirmDialogButton;
    std::vector<Handle<GameObject>> friendsObjects;
    std::vector<std::string> playersAvatars;
    // Shown while no friend item is.
    Handle<GameObject> emptyNotice;

    void onCreated() override;
    void start() override;
    void update() override;

    // IFriendsScreen
    void addPlayFabFriends(const std::vector<std::string>& playfabIDs, const std::vector<std::string>& playfabFBName,
                           const std::vector<std::string>& playfabFBID) override;
    void showFriends() override;
    void updateName(int index, const std::string& text, const std::string& id) override;
    void updateFriendStatus(int status, const std::string& id) override;

    void getFriendImageUrl(const std::string& id, Handle<Image> image, Handle<GameObject> imobject);
    Routine loadImage(std::string url, Handle<Image> image);
    void FilterFriends();
    void RemoveFriend(const std::string& id, const std::string& name, Handle<GameObject> friendItem);
    void removeFriendRequest(const std::string& id, Handle<GameObject> friendItem);
    void ChallengeFriend(const std::string& id);
    void hideFriends();

    // Names known when the list is built are shortened from 14 characters on.
    static std::string shortName(const std::string& name);

private:
    void stackItems();
};

}  // namespace ludo
