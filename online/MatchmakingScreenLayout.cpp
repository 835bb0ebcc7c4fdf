// The matchmaking screen as content: one place per opponent slot on an arc above the own
// avatar, the room-code panel with copy and share, and the controls along the bottom.
#include "online/MatchmakingScreenLayout.h"

#include <string>

#include "online/ControlAvatars.h"
#include "online/SetMyData.h"
#include "online/WaitSpinner.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"

namespace ludo {

namespace {

// Texts that sit on the dark screen itself.
constexpr Color kLight{1, 1, 1, 1};

GameObject& place(GameObject& parent, const char* name, float x, float y, float w, float h) {
    GameObject& o = parent.createChild(name);
    o.transform().position = {x, y};
    o.transform().size = {w, h};
    return o;
}

Button& button(GameObject& parent, const char* name, float x, float y, float w, float h,
               const char* picture, const char* label) {
    GameObject& o = place(parent, name, x, y, w, h);
    o.addComponent<Image>(picture);
    GameObject& text = place(o, "Text", 0, 0, w - 12, h - 8);
    text.addComponent<Text>(label).setColor({1, 1, 1, 1});
    return o.addComponent<Button>();
}

}  // namespace

GameObject& buildMatchmakingScreen(Engine& engine, GameObject* parent) {
    namespace L = matchmaking_layout;
    GameObject& root = engine.createObject(L::Root, parent);
    root.transform().size = {720, 1280};
    // Opaque: the menu underneath must not show through.
    root.addComponent<Image>("panel_background").setColor({0.08f, 0.12f, 0.25f, 1});

    GameObject& title = place(root, "Title", 0, 520, 640, 80);
    Text& titleText = title.addComponent<Text>(ControlAvatars::SearchingTitle);
    titleText.setFontSize(44);
    titleText.setColor(kLight);

    // Own avatar at the bottom centre.
    GameObject& mine = place(root, "MyAvatar", 0, -260, 200, 200);
    Image& myImage = mine.addComponent<Image>("avatar_0");
    GameObject& myName = place(root, "MyName", 0, -390, 400, 50);
    Text& myNameText = myName.addComponent<Text>("");
    myNameText.setColor(kLight);
    myNameText.setSingleLine(true);

    ControlAvatars& control = root.addComponent<ControlAvatars>();
    SetMyData& me = root.addComponent<SetMyData>();
    me.avatar = myImage;
    me.name = myNameText;
    me.matchCanvas = root.handle();
    me.controlAvatars = root.handle();

    // Opponent slots 0, 1, 2 on an arc; slot 0 in the middle so a two-player table looks whole.
    const float slotX[3] = {0, -230, 230};
    const float slotY[3] = {220, 120, 120};
    for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(i);
        GameObject& slot = place(root, ("Opponent" + n).c_str(), slotX[i], slotY[i], 180, 180);
        GameObject& progress = place(slot, "Progress", 0, 0, 120, 120);
        progress.addComponent<Image>("spinner_dots");
        progress.addComponent<WaitSpinner>();
        GameObject& avatar = place(slot, "Avatar", 0, 0, 180, 180);
        Image& picture = place(avatar, "Image", 0, 0, 170, 170).addComponent<Image>("avatar_0");
        Text& name = place(avatar, "Name", 0, -112, 220, 36).addComponent<Text>("");
        name.setFontSize(26);
        name.setSingleLine(true);
        name.setColor(kLight);
        control.OppoName[static_cast<std::size_t>(i)] = name;
        avatar.setActive(false);
        Button& invite = button(slot, "Invite", 0, -130, 160, 56, "button_green", "Invite");
        invite.gameObject().setActive(false);
        control.OppoProgressBar[static_cast<std::size_t>(i)] = progress.handle();
        control.OppoAvatar[static_cast<std::size_t>(i)] = avatar.handle();
        control.OppoAvatarImage[static_cast<std::size_t>(i)] = picture;
        control.InviteToJoinButtons[static_cast<std::size_t>(i)] = invite.gameObject().handle();
    }

    // Room-code panel of a private room.
    GameObject& roomId = place(root, L::RoomID, 0, 400, 520, 90);
    roomId.addComponent<Image>("panel_code");
    // Code, Copy and Share side by side inside the panel's 520 units.
    Text& roomText = place(roomId, "Code", -90, 0, 300, 80).addComponent<Text>("Fetching...");
    roomText.setFontSize(48);
    Button& copy = button(roomId, "Copy", 115, 0, 90, 70, "button_blue", "Copy");
    Button& share = button(roomId, "Share", 210, 0, 90, 70, "button_blue", "Share");
    roomId.setActive(false);
    control.RoomIDObject = roomId.handle();
    control.RoomIDText = roomText;

    Button& start = button(root, L::StartButtonPrivate, 0, -500, 320, 90, "button_green", "Start");
    start.setInteractable(false);
    Button& cancel = button(root, L::CancelButton, -230, -580, 200, 80, "button_red", "Cancel");
    cancel.gameObject().setActive(false);
    Button& cancelGame = button(root, L::CancelGameButton, 230, -580, 200, 80, "button_red", "Cancel");
    Button& back = button(root, L::BackButton, -300, 580, 90, 90, "button_back", "");

    GameObject& longWait = place(root, "LongTimeMessage", 0, -130, 600, 60);
    longWait.addComponent<Text>("Still looking for players...").setColor(kLight);
    longWait.setActive(false);

    GameObject& failed = place(root, L::FailedToJoinRoomWindow, 0, 0, 560, 360);
    failed.addComponent<Image>("panel_dialog");
    place(failed, "Message", 0, 60, 500, 120).addComponent<Text>("Could not join the room");
    Button& ok = button(failed, "Ok", 0, -110, 200, 80, "button_green", "OK");
    failed.setActive(false);

    control.playerJoin = root.createChild("PlayerJoinSound").addComponent<AudioSource>("player_join");
    control.playerLeft = root.createChild("PlayerLeftSound").addComponent<AudioSource>("player_left");
    control.FailedToJoinRoomWindow = failed.handle();
    control.CancelButton = cancel.gameObject().handle();
    control.startButtonPrivate = start;
    control.matchPlayersCanvas = root.handle();
    control.cancelGameButton = cancelGame.gameObject().handle();
    control.longTimeMessage = longWait.handle();
    control.myName = myNameText;
    control.statusTitle = titleText;
    me.backButton = back.gameObject().handle();

    Handle<ControlAvatars> screen(control);
    start.addClickListener([screen] { if (screen) screen->StartGamePrivate(); });
    cancel.addClickListener([screen] { if (screen) screen->CancelWaitingForPlayer(); });
    cancelGame.addClickListener([screen] { if (screen) screen->cancelMatching(); });
    copy.addClickListener([screen] { if (screen) screen->CopyText(); });
    share.addClickListener([screen] { if (screen) screen->ShareCode(); });
    // The room is already gone when this window shows; OK closes the whole screen.
    Handle<GameObject> failedWindow = failed.handle();
    Handle<GameObject> screenRoot = root.handle();
    ok.addClickListener([failedWindow, screenRoot] {
        if (failedWindow) failedWindow->setActive(false);
        if (screenRoot) screenRoot->setActive(false);
    });

    root.setActive(false);
    return root;
}

}  // namespace ludo
