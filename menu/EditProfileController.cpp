// Avatar and name editing.
#include "menu/EditProfileController.h"

#include "config/GameManager.h"
#include "config/MyPlayerData.h"
#include "match/StaticGameVariablesController.h"
#include "menu/InitMenuScript.h"
#include "menu/ProfilePictureController.h"
#include "base/Log.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Text.h"

namespace ludo {

namespace {
// Lets the player choose one avatar picture and a name, and holds the choice until it is saved.
// Starting builds the grid and marks the frame of the stored avatar; a click changes only the
// remembered index and the frame colours. Saving then sends both values to the record and copies
// them to the menu and the shared game state. An avatar is named by text: "fb" for the social
// picture, otherwise its position in the built-in table.
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};
}  // namespace

void EditProfileController::start() {
    GameManager& gm = GameManager::Instance();
    try {
        avatarIndex = gm.myPlayerData.GetAvatarIndex();
    } catch (const PlayerDataError& error) {
        log(std::string("Avatar unknown: ") + error.what());
    }
    // Looked up before the grid is built, since the built-in pictures come from this object;
    // without it only the social picture can appear.
    if (GameObject* o = engine().find(StaticGameVariablesController::ObjectName, true))
        staticController = Handle<StaticGameVariablesController>(o->getComponent<StaticGameVariablesController>());
    if (changeName) changeName->setTextWithoutNotify(gm.nameMy);
    if (!gridView || !buttonPrefab) return;
    Handle<EditProfileController> me(this);
    int n = 0;
    // Adds one button and takes the next grid place, so the social picture, when there is one, has
    // place 0 and the built-in ones follow. The index is separate from the place: built-in picture
    // 0 may sit at place 1.
    auto add = [&](const std::string& picture, const std::string& index) {
        ProfilePictureController& b = buttonPrefab(*gridView, n++);
        if (b.picture) b.picture->setPicture(picture);
        Handle<Image> frame = b.frame;
        if (frame) frame->setColor(avatarIndex == index ? kGreen : kWhite);
        // The listener outlives this call, so it copies the index and the handles instead of
        // referring to locals.
        if (auto* button = b.gameObject().getComponent<Button>())
            button->addClickListener([me, index, frame] { if (me) me->ClickButton(index, frame); });
        buttons.push_back(frame);
    };
    if (!gm.facebookAvatar.empty()) add(gm.facebookAvatar, "fb");
    if (staticController)
        for (std::size_t i = 0; i < staticController->avatars.size(); ++i)
            add(staticController->avatars[i], std::to_string(i));
}

void EditProfileController::ClickButton(const std::string& index, Handle<Image> border) {
    avatarIndex = index;
    // All frames are reset first, so at most one is green afterwards.
    for (auto& frame : buttons)
        if (frame) frame->setColor(kWhite);
    if (border) border->setColor(kGreen);
}

void EditProfileController::Save() {
    GameManager& gm = GameManager::Instance();
    std::string name = changeName ? changeName->text() : std::string();
    gm.myPlayerData.UpdateUserData(
        {{std::string(MyPlayerData::AvatarIndexKey), avatarIndex}, {std::string(MyPlayerData::PlayerName), name}});
    if (PlayerNameMain) PlayerNameMain->setText(name);
    gm.nameMy = name;
    std::string picture;
    // The stored index has to be turned into a picture here, because the menu and the game state
    // hold the picture itself.
    if (avatarIndex == "fb") {
        picture = gm.facebookAvatar;
    } else if (staticController) {
        picture = AvatarPictureTable{staticController->avatars}.pictureFor(avatarIndex);
    }
    if (PlayerAvatarMain) PlayerAvatarMain->setPicture(picture);
    gm.avatarMy = picture;
    InitMenuScript::hideWindow(gameObject().handle());
}

}  // namespace ludo
