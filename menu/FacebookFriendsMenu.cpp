// The friends list: building, names, avatars, status, filter, removal and challenges.
#include "menu/FacebookFriendsMenu.h"

#include <algorithm>
#include <cctype>

#include "config/GameManager.h"
#include "config/MyPlayerData.h"
#include "match/StaticGameVariablesController.h"
#include "menu/InitMenuScript.h"
#include "menu/PlayFabFriendScript.h"
#include "online/PlayFabManager.h"
#include "platform/Backend.h"
#include "base/Log.h"
#include "platform/engine/Button.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/PictureSource.h"
#include "platform/engine/Text.h"

namespace ludo {

namespace {

// Keeps one row for each friend and fills it in steps as answers arrive. The rows are rebuilt from
// lists of ids and names, then avatars, late names and online status are written into the rows
// that exist. A row's active flag is the shared state: filtering, naming and removal change it,
// and the layout closes the gaps on the next update. Callbacks hold handles, since the menu or a
// row can be gone by the time they run.
constexpr float kItemHeight = 112;
constexpr float kListTop = 330;

// Gives null both when the child is missing and when it carries no text, so callers need a single
// check.
Text* textAt(GameObject& item, const char* path) {
    GameObject* o = item.findChild(path);
    return o ? o->getComponent<Text>() : nullptr;
}

Button* buttonAt(GameObject& item, const char* path) {
    GameObject* o = item.findChild(path);
    return o ? o->getComponent<Button>() : nullptr;
}

// The parameter is unsigned char because passing a negative char to tolower is undefined.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// Up to 13 characters stay whole. From 14 on, the first 12 are kept and three dots added, so
// "Maximilian Lee" becomes "Maximilian L...".
std::string FacebookFriendsMenu::shortName(const std::string& name) {
    if (name.size() >= 14) return name.substr(0, 12) + "...";
    return name;
}

// Registers this menu on the online port and in the game manager, so that code outside the menu
// scene's objects can reach it. The filter listener runs on each change of the text.
void FacebookFriendsMenu::onCreated() {
    OnlinePorts::current().friendsScreen.set(this);
    GameManager::Instance().facebookFriendsMenu = Handle<FacebookFriendsMenu>(this);
    Handle<FacebookFriendsMenu> me(this);
    if (filterInputField) filterInputField->addValueChangedListener([me](const std::string&) {
        if (me) me->FilterFriends();
    });
}

void FacebookFriendsMenu::start() { playFabManager = GameManager::Instance().playfabManager; }

// Restacked on each update, so code that shows or hides a row does not have to move the others.
void FacebookFriendsMenu::update() { stackItems(); }

// Shown items stack from the top without gaps, in the backend's order.
void FacebookFriendsMenu::stackItems() {
    float y = kListTop;
    int shown = 0;
    for (auto& item : friendsObjects) {
        // Hidden rows take no height. Three shown rows stand at 330, 218 and 106; hiding the
        // second one moves the third up to 218.
        if (!item || !item->activeSelf()) continue;
        item->transform().position = {0, y};
        y -= kItemHeight;
        ++shown;
    }
    // The notice is switched only when its state differs from what the count asks for.
    if (emptyNotice && emptyNotice->activeSelf() != (shown == 0)) emptyNotice->setActive(shown == 0);
}

void FacebookFriendsMenu::addPlayFabFriends(const std::vector<std::string>& playfabIDs,
                                            const std::vector<std::string>& playfabFBName,
                                            const std::vector<std::string>&) {
    GameObject* vars = engine().find(StaticGameVariablesController::ObjectName, true);
    auto* table = vars ? vars->getComponent<StaticGameVariablesController>() : nullptr;
    // Taken before the rows are made, because the avatar callbacks pick their pictures from this
    // copy. The current picture table stands in when the scene object is missing.
    playersAvatars = table ? table->avatars : AvatarPictureTable::current().avatars;
    // The rows of an earlier list are destroyed first, so a second call replaces the list and does
    // not add to it.
    for (auto& old : friendsObjects)
        if (old) old->destroy();
    friendsObjects.clear();
    InitMenuScript::showWindow(friendsMenu);
    if (!list || !friendPrefab2) return;
    Handle<FacebookFriendsMenu> me(this);
    for (std::size_t i = 0; i < playfabIDs.size(); ++i) {
        const std::string id = playfabIDs[i];
        // The name list may be shorter than the id list; a friend past its end gets an empty name
        // and still has a row.
        const std::string name = i < playfabFBName.size() ? playfabFBName[i] : std::string();
        GameObject& item = friendPrefab2(*list);
        if (Text* t = textAt(item, "FriendName")) t->setText(shortName(name));
        if (auto* script = item.getComponent<PlayFabFriendScript>()) script->playfabID = id;
        Handle<GameObject> itemHandle = item.handle();
        if (Button* invite = buttonAt(item, "InviteFriendButton")) {
            // Listeners that came with the prefab are dropped, so a click runs just the one added
            // here.
            invite->removeAllClickListeners();
            invite->addClickListener([me, id] { if (me) me->ChallengeFriend(id); });
        }
        if (Button* remove = buttonAt(item, "DeleteFriend")) {
            remove->removeAllClickListeners();
            remove->addClickListener([me, id, name, itemHandle] { if (me) me->RemoveFriend(id, name, itemHandle); });
        }
        if (GameObject* avatar = item.findChild("Avatar/FriendAvatar"))
            getFriendImageUrl(id, Handle<Image>(avatar->getComponent<Image>()), avatar->handle());
        item.transform().scale = {1, 1, 1};
        friendsObjects.push_back(itemHandle);
        // A row without a name is kept in the list but hidden, which preserves its index until
        // updateName supplies the name and shows it.
        if (name.empty()) item.setActive(false);
    }
    // Places the new rows at once instead of leaving them at the prefab's position until the next
    // update.
    stackItems();
}

void FacebookFriendsMenu::showFriends() { InitMenuScript::showWindow(friendsMenu); }

// The index is a position in the current row list, hidden rows included. One outside the list, or
// a row already gone, is ignored.
void FacebookFriendsMenu::updateName(int index, const std::string& text, const std::string&) {
    log(std::to_string(index) + " -- " + std::to_string(friendsObjects.size()));
    if (index < 0 || index >= static_cast<int>(friendsObjects.size())) return;
    auto& item = friendsObjects[static_cast<std::size_t>(index)];
    if (!item) return;
    item->setActive(true);
    if (Text* t = textAt(*item, "FriendName")) t->setText(text);
}

void FacebookFriendsMenu::updateFriendStatus(int status, const std::string& id) {
    // Only 0 (offline) and 2 (online) are shown; another status leaves the row as it was.
    if (status != 0 && status != 2) return;
    for (auto& item : friendsObjects) {
        if (!item) continue;
        auto* script = item->getComponent<PlayFabFriendScript>();
        if (!script || script->playfabID != id) continue;
        bool online = status == 2;
        if (script->statusIndicatorText) script->statusIndicatorText->setText(online ? "Online" : "Offline");
        if (script->statusIndicator)
            script->statusIndicator->setColor(online ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1});
    }
}

// Asks the backend for the friend's record and picks the picture when it arrives. The avatar
// object is shown even if the record names no avatar, so the picture it already has is what
// appears then.
void FacebookFriendsMenu::getFriendImageUrl(const std::string& id, Handle<Image> image, Handle<GameObject> imobject) {
    IBackend* backend = device().service<IBackend>();
    if (!backend) return;
    Handle<FacebookFriendsMenu> me(this);
    backend->getUserData(
        id,
        [me, image, imobject](const UserData& record) {
            if (!me) return;
            if (imobject) imobject->setActive(true);
            auto index = record.find(std::string(MyPlayerData::AvatarIndexKey));
            if (index == record.end()) return;
            if (index->second.value == "fb") {
                auto url = record.find("PlayerAvatarUrl");
                // The download runs as a routine on this menu, so it is started only while the
                // menu is active in the scene.
                if (url != record.end() && me->gameObject().activeInHierarchy())
                    me->startRoutine(me->loadImage(url->second.value, image));
                return;
            }
            auto n = parseDecimalInt(index->second.value);
            // The stored index is text from another player's record, so it must parse and lie
            // inside the table. With 20 pictures, "19" is accepted, while "20" or "abc" leaves the
            // picture unchanged.
            if (n && *n >= 0 && *n < static_cast<int>(me->playersAvatars.size()) && image)
                image->setPicture(me->playersAvatars[static_cast<std::size_t>(*n)]);
        },
        [](const ServiceError& error) { log("Data updated error " + error.message); });
}

// The address and the handle are taken by value, because a routine can go on after the caller's
// record has been released.
Routine FacebookFriendsMenu::loadImage(std::string url, Handle<Image> image) {
    return showPictureWhenLoaded(url, "friend:" + url, std::move(image));
}

void FacebookFriendsMenu::FilterFriends() {
    std::string f = lower(filterInputField ? filterInputField->text() : std::string());
    for (auto& item : friendsObjects) {
        if (!item) continue;
        Text* t = textAt(*item, "FriendName");
        std::string name = t ? t->text() : std::string();
        // Each named row is shown again before the test, so shortening the filter brings rows
        // back. Unnamed rows are not switched on here.
        if (!name.empty()) item->setActive(true);
        // Both sides are lower case, so "an" finds "Anna" and "Joan". An empty filter is found in
        // each name and hides nothing.
        if (lower(name).find(f) == std::string::npos) item->setActive(false);
    }
}

// Only asks for confirmation; the request is sent from the dialog's button. The name in the
// question is read from the row, so it matches what the player sees even if the name was updated
// after the row was made.
void FacebookFriendsMenu::RemoveFriend(const std::string& id, const std::string&, Handle<GameObject> friendItem) {
    log("click");
    InitMenuScript::showWindow(confirmDialog);
    std::string shown;
    if (friendItem)
        if (Text* t = textAt(*friendItem, "FriendName")) shown = t->text();
    if (confirmDialogText) confirmDialogText->setText("Remove " + shown + " from your friends?");
    if (confirmDialogButton) {
        // The one dialog button serves all rows. Without this, confirming would also remove
        // friends whose earlier question had been left unanswered.
        confirmDialogButton->removeAllClickListeners();
        Handle<FacebookFriendsMenu> me(this);
        // Copied into the listener so that the dialog can be hidden even when the menu itself is
        // gone.
        Handle<GameObject> dialog = confirmDialog;
        confirmDialogButton->addClickListener([me, id, friendItem, dialog] {
            if (me) me->removeFriendRequest(id, friendItem);
            InitMenuScript::hideWindow(dialog);
        });
    }
}

void FacebookFriendsMenu::removeFriendRequest(const std::string& id, Handle<GameObject> friendItem) {
    log("REMOVE CLICK");
    IBackend* backend = device().service<IBackend>();
    if (!backend) return;
    Handle<FacebookFriendsMenu> me(this);
    // The row stays until the backend confirms the removal; on an error it is left in place and
    // only a log entry is written.
    backend->removeFriend(
        id,
        [me, friendItem] {
            log("Removed friend successfully");
            // The row may have been destroyed while the request was running, for example by
            // hideFriends, and then nothing is left to take out.
            if (!friendItem) return;
            friendItem->setActive(false);
            // Out of the list for good, so the filter cannot bring a removed friend back.
            if (me) std::erase(me->friendsObjects, friendItem);
            friendItem->destroy();
        },
        [](const ServiceError& error) { log("Error removing friend: " + std::string(errorCodeName(error.code))); });
}

void FacebookFriendsMenu::ChallengeFriend(const std::string& id) {
    log("Challenge friend: " + id);
    hideFriends();
    if (auto* online = GameManager::Instance().playfabManager.get()) online->inviteFriend(id);
}

void FacebookFriendsMenu::hideFriends() {
    // Cleared without notifying, so the filter does not run over rows that are about to be
    // destroyed.
    if (filterInputField) filterInputField->setTextWithoutNotify("");
    for (auto& item : friendsObjects)
        if (item) item->destroy();
    // The list is empty after closing, so showFriends alone brings back no rows; addPlayFabFriends
    // has to fill it again.
    friendsObjects.clear();
    InitMenuScript::hideWindow(friendsMenu);
}

}  // namespace ludo
