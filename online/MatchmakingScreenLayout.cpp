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
#include "platform/engine/LayoutKit.h"
#include "platform/engine/Text.h"

namespace ludo {

using namespace layout;

namespace {

// Texts that sit on the dark screen itself.
constexpr Color kLight{1, 1, 1, 1};

// Captions sit in a child "Text", which the screen's buttons keep even without a caption.
const ButtonLook kScreenButton{
    .captionName = "Text", .fontSize = 32, .inset = {12, 8}, .captionWhenEmpty = true, .dimWhenDisabled = false};

}  // namespace

// Builds the objects first, binds them to ControlAvatars and SetMyData along the way, then wires
// the clicks. Positions are offsets from the parent's centre with y pointing up, so the root spans
// -360 to 360 across and -640 to 640 in height.
GameObject& buildMatchmakingScreen(Engine& engine, GameObject* parent) {
    namespace L = matchmaking_layout;
    GameObject& root = engine.createObject(L::Root, parent);
    root.transform().size = {720, 1280};
    // Opaque: the menu underneath must not show through.
    root.addComponent<Image>("panel_background").setColor({0.08f, 0.12f, 0.25f, 1});

    GameObject& title = at(root, "Title", {0, 520}, {640, 80});
    Text& titleText = title.addComponent<Text>(ControlAvatars::SearchingTitle);
    titleText.setFontSize(44);
    titleText.setColor(kLight);

    // Own avatar at the bottom centre.
    GameObject& mine = at(root, "MyAvatar", {0, -260}, {200, 200});
    Image& myImage = mine.addComponent<Image>("avatar_0");
    GameObject& myName = at(root, "MyName", {0, -390}, {400, 50});
    // Empty until a search is prepared: ControlAvatars::reset writes the player's name here.
    // SetMyData is bound to the same text.
    Text& myNameText = myName.addComponent<Text>("");
    myNameText.setColor(kLight);
    myNameText.setSingleLine(true);

    // Added before the slots are built, because the loop below fills its arrays directly.
    ControlAvatars& control = root.addComponent<ControlAvatars>();
    SetMyData& me = root.addComponent<SetMyData>();
    me.avatar = myImage;
    me.name = myNameText;
    me.matchCanvas = root.handle();
    me.controlAvatars = root.handle();

    // Opponent slots 0, 1, 2 on an arc; slot 0 in the middle so a two-player table looks whole.
    const float slotX[3] = {0, -230, 230};
    const float slotY[3] = {220, 120, 120};
    // The loop index is the slot number that PlayerJoined and PlayerDisconnected use, so the order
    // of the positions decides where each opponent appears.
    for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(i);
        GameObject& slot = at(root, "Opponent" + n, {slotX[i], slotY[i]}, {180, 180});
        // PlayerJoined leaves this indicator on when an opponent is seated; the picture, 170 units
        // against 120, has the same centre.
        GameObject& progress = at(slot, "Progress", {0, 0}, {120, 120});
        progress.addComponent<Image>("spinner_dots");
        progress.addComponent<WaitSpinner>();
        GameObject& avatar = at(slot, "Avatar", {0, 0}, {180, 180});
        Image& picture = at(avatar, "Image", {0, 0}, {170, 170}).addComponent<Image>("avatar_0");
        Text& name = at(avatar, "Name", {0, -112}, {220, 36}).addComponent<Text>("");
        name.setFontSize(26);
        name.setSingleLine(true);
        name.setColor(kLight);
        control.OppoName[static_cast<std::size_t>(i)] = name;
        avatar.setActive(false);
        // Overlaps the name, which spans -94 to -130 while the button spans -102 to -158. That
        // works because PlayerJoined hides the button when it shows the avatar, and
        // PlayerDisconnected hides the avatar when it offers the button again.
        Button& invite = button(slot, "Invite", "Invite", {0, -130}, {160, 56}, "button_green", {}, kScreenButton);
        invite.gameObject().setActive(false);
        control.OppoProgressBar[static_cast<std::size_t>(i)] = progress.handle();
        control.OppoAvatar[static_cast<std::size_t>(i)] = avatar.handle();
        control.OppoAvatarImage[static_cast<std::size_t>(i)] = picture;
        control.InviteToJoinButtons[static_cast<std::size_t>(i)] = invite.gameObject().handle();
    }

    // Room-code panel of a private room.
    GameObject& roomId = at(root, L::RoomID, {0, 400}, {520, 90});
    roomId.addComponent<Image>("panel_code");
    // Code, Copy and Share side by side inside the panel's 520 units.
    Text& roomText = at(roomId, "Code", {-90, 0}, {300, 80}).addComponent<Text>("Fetching...");
    roomText.setFontSize(48);
    Button& copy = button(roomId, "Copy", "Copy", {115, 0}, {90, 70}, "button_blue", {}, kScreenButton);
    Button& share = button(roomId, "Share", "Share", {210, 0}, {90, 70}, "button_blue", {}, kScreenButton);
    roomId.setActive(false);
    control.RoomIDObject = roomId.handle();
    control.RoomIDText = roomText;

    Button& start = button(root, L::StartButtonPrivate, "Start", {0, -500}, {320, 90}, "button_green", {}, kScreenButton);
    start.setInteractable(false);
    // The private room's Cancel leaves at once through CancelWaitingForPlayer. ControlAvatars
    // shows it only for the Private type and the quick match's Cancel only for other types.
    Button& cancel = button(root, L::CancelButton, "Cancel", {-230, -580}, {200, 80}, "button_red", {}, kScreenButton);
    cancel.gameObject().setActive(false);
    // The quick match's Cancel runs cancelMatching, which waits three seconds before deciding.
    Button& cancelGame =
        button(root, L::CancelGameButton, "Cancel", {230, -580}, {200, 80}, "button_red", {}, kScreenButton);
    // Gets no click listener here; SetMyData receives its handle further down.
    Button& back = button(root, L::BackButton, "", {-300, 580}, {90, 90}, "button_back", {}, kScreenButton);

    // Spans -160 to -100, directly above the own avatar, whose top edge is at -160, and below the
    // side slots' invite buttons, which end at -38.
    GameObject& longWait = at(root, "LongTimeMessage", {0, -130}, {600, 60});
    longWait.addComponent<Text>("Still looking for players...").setColor(kLight);
    longWait.setActive(false);

    GameObject& failed = at(root, L::FailedToJoinRoomWindow, {0, 0}, {560, 360});
    failed.addComponent<Image>("panel_dialog");
    at(failed, "Message", {0, 60}, {500, 120}).addComponent<Text>("Could not join the room");
    Button& ok = button(failed, "Ok", "OK", {0, -110}, {200, 80}, "button_green", {}, kScreenButton);
    failed.setActive(false);

    control.playerJoin = root.createChild("PlayerJoinSound").addComponent<AudioSource>("player_join");
    control.playerLeft = root.createChild("PlayerLeftSound").addComponent<AudioSource>("player_left");
    control.FailedToJoinRoomWindow = failed.handle();
    control.CancelButton = cancel.gameObject().handle();
    control.startButtonPrivate = start;
    // The screen that ControlAvatars shows and hides is the object it sits on itself. Closing it
    // therefore also makes the activeInHierarchy test in showLongTimeMessage fail.
    control.matchPlayersCanvas = root.handle();
    control.cancelGameButton = cancelGame.gameObject().handle();
    control.longTimeMessage = longWait.handle();
    control.myName = myNameText;
    control.statusTitle = titleText;
    me.backButton = back.gameObject().handle();

    // The listeners hold a handle instead of a reference, so a click that arrives after the
    // component is gone does nothing.
    Handle<ControlAvatars> screen(control);
    start.addClickListener([screen] { if (screen) screen->StartGamePrivate(); });
    cancel.addClickListener([screen] { if (screen) screen->CancelWaitingForPlayer(); });
    cancelGame.addClickListener([screen] { if (screen) screen->cancelMatching(); });
    copy.addClickListener([screen] { if (screen) screen->CopyText(); });
    share.addClickListener([screen] { if (screen) screen->ShareCode(); });
    // The room is already gone when this window shows; OK closes the whole screen.
    Handle<GameObject> failedWindow = failed.handle();
    Handle<GameObject> screenRoot = root.handle();
    // Each handle is tested by itself, so the screen still closes if the window no longer exists.
    ok.addClickListener([failedWindow, screenRoot] {
        if (failedWindow) failedWindow->setActive(false);
        if (screenRoot) screenRoot->setActive(false);
    });

    // Hidden only after everything is bound, so the first reset() finds its references ready when
    // it shows the screen.
    root.setActive(false);
    return root;
}

}  // namespace ludo
