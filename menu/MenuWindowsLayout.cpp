// Layout of the windows over the main menu: the table canvas, the game configuration screen, the
// join-by-code dialog and the small dialogs (room not found, change name, not enough coins, rate,
// social sign-in unavailable) and the invitation dialog.
#include <string>

#include "config/GameManager.h"
#include "menu/EnterPrivateCodeDialogController.h"
#include "menu/GameConfigrationController.h"
#include "menu/InitMenuScript.h"
#include "menu/MenuPalette.h"
#include "menu/MenuSceneLayout.h"
#include "menu/PhotonChatListener.h"
#include "menu/RadioGroup.h"
#include "menu/SelectedTabluButtonClicked.h"
#include "menu/ToggleMark.h"
#include "menu/WindowTransitionController.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/LayoutKit.h"
#include "platform/engine/Text.h"
#include "platform/engine/Toggle.h"

namespace ludo::menu_layout_detail {

using namespace layout;
using namespace menu_palette;
namespace L = menu_layout;

namespace {


// Builds the windows that open over the main menu and wires their buttons to the controllers that
// act on them. Most dialogs follow one pattern: window() creates a hidden dialog, widgets go into
// its "Panel" child, and a handle is stored in InitMenuScript or another controller so the window
// can be shown later. The configuration screen must be built before the dialogs, because
// buildDialogs finds it by name to connect the join-by-code button. The table canvas and the
// invitation are built differently, without window() and its panel.
struct Table {
    int players;
    int fee;
};
// Table numbers are the seats of the table; fees rise down the list.
constexpr Table kTables[] = {{2, 0}, {4, 0}, {2, 1000}, {4, 1000}, {2, 10000}, {4, 50000}};

Handle<InitMenuScript> handleOf(InitMenuScript& menu) { return Handle<InitMenuScript>(&menu); }

// A dialog whose panel animates in and out.
GameObject& window(GameObject& root, const char* name, const char* heading, Vec2 size) {
    GameObject& d = dialog(root, name, heading, size);
    d.addComponent<WindowTransitionController>();
    d.setActive(false);
    return d;
}

// Works only for objects made by dialog(), which supplies the "Panel" child; the lookup is not
// tested, so passing anything else dereferences null.
GameObject& panelOf(GameObject& d) { return *d.findChild("Panel"); }

// The size must be the one given to window(), since the corner is computed from it. For 640 x 1000
// the centre lands at (280, 460), and the 64-wide button keeps a margin of 8 to both edges.
Button& closeButton(GameObject& d, Vec2 size, std::function<void()> onClick) {
    GameObject& panel = panelOf(d);
    return button(panel, "CloseButton", "", {size.x / 2 - 40, size.y / 2 - 40}, {64, 64}, "button_close",
                  std::move(onClick));
}

// Builds one rule row and returns its Toggle without joining it to a group; the caller does that.
// The Toggle sits on the row itself, not on the small box.
Toggle& ruleToggle(GameObject& parent, const char* name, const char* caption, const char* hint, float y) {
    GameObject& row = at(parent, name, {0, y}, {520, 78});
    picture(row, "panel_row", {0.25f, 0.32f, 0.55f, 1});
    GameObject& box = at(row, "Box", {-215, 0}, {54, 54});
    picture(box, "panel_check", {1, 1, 1, 1});
    GameObject& mark = at(box, "Checkmark", {0, 0}, {36, 36});
    picture(mark, "white", {0.2f, 0.75f, 0.3f, 1});
    Text& text = label(row, "Label", caption, {40, 12}, 30, {1, 1, 1, 1}, {360, 40});
    text.setAlign(TextAlign::Left);
    Text& sub = label(row, "Hint", hint, {40, -20}, 20, kSoft, {360, 28});
    sub.setAlign(TextAlign::Left);
    Toggle& toggle = row.addComponent<Toggle>();
    // ToggleMark is handed the inner green square, so the white box around it stays outside its
    // control.
    row.addComponent<ToggleMark>().mark = mark.handle();
    return toggle;
}

}  // namespace

// Lays the tables out in two columns from kTables. The canvas is a full screen, not a dialog, so
// it has no panel and no close button and is left through Back.
void buildTablesCanvas(GameObject& root, InitMenuScript& menu) {
    Handle<InitMenuScript> m = handleOf(menu);
    GameObject& tables = canvas(root, L::TablesCanvas, {0.08f, 0.2f, 0.22f, 1});
    label(tables, "Title", "Choose a table", {0, 520}, 52, kGold, {600, 70});
    label(tables, "Hint", "Every player pays the fee; winners share it", {0, 455}, 24, kSoft, {640, 36});
    int i = 0;
    for (const Table& t : kTables) {
        // Even indices go left and odd ones right, and the integer division moves down a row after
        // every two. Index 3 gives x = 160 and y = 300 - 190 = 110; the last one, 5, lies at y =
        // -80.
        float x = i % 2 == 0 ? -160.0f : 160.0f;
        float y = 300.0f - 190.0f * static_cast<float>(i / 2);
        std::string n = std::to_string(i + 1);
        // Blue for two seats and red for four repeats the colours of the "2 Players" and "4
        // Players" buttons on the main menu. Object names count from 1, so the first entry is
        // Table1.
        Button& b = button(tables, "Table" + n, "", {x, y}, {290, 160}, t.players == 2 ? "button_blue" : "button_red");
        label(b.gameObject(), "Players", std::to_string(t.players) + " Players", {0, 30}, 34, {1, 1, 1, 1}, {270, 46});
        GameObject& coin = at(b.gameObject(), "Coin", {-75, -35}, {34, 34});
        picture(coin, "coin");
        Text& fee = label(b.gameObject(), "Fee", t.fee == 0 ? "Free" : std::to_string(t.fee), {15, -35}, 28, kGold,
                          {130, 40});
        fee.setAlign(TextAlign::Left);
        // The button gets no click handler here; this component carries what the choice means.
        auto& table = b.gameObject().addComponent<SelectedTabluButtonClicked>();
        // Holds the seat count, not the position in the list: Table1, Table3 and Table5 all have 2
        // and differ only by their fee.
        table.tableNumber = t.players;
        table.fee = t.fee;
        ++i;
    }
    // Online only: a table for friends is a private room.
    Button& offlineOnly = button(tables, "ZerEvovButton", "Play with friends", {0, -330}, {320, 90}, "button_purple",
                                 [m] {
                                     if (!m) return;
                                     // Leaves the table canvas first and then opens the
                                     // configuration screen, with 2 for a private room as on the
                                     // main menu.
                                     m->backToMenuFromTableSelect();
                                     m->ShowGameConfiguration(2);
                                 });
    menu.ZerEvovButton = offlineOnly.gameObject().handle();
    button(tables, "BackButton", "Back", {0, -470}, {260, 90}, "button_grey",
           [m] { if (m) m->backToMenuFromTableSelect(); });
    tables.setActive(false);
    menu.tablesCanvas = tables.handle();
}

// Builds the screen where rules and entry fee are chosen before a game. The controller gets
// handles to every part it changes, and the private-room section starts hidden.
void buildGameConfiguration(GameObject& root, InitMenuScript& menu) {
    const Vec2 size{640, 1000};
    GameObject& screen = window(root, L::GameConfiguration, "", size);
    GameObject& panel = panelOf(screen);
    auto& config = screen.addComponent<GameConfigrationController>();
    Handle<GameConfigrationController> c(&config);
    config.initMenuScript = handleOf(menu);
    // The heading was created empty because one screen serves several modes; the controller
    // receives the text object so that it can be set for each.
    config.TitleText = panel.findChild("Title")->getComponent<Text>();
    // Closes through the controller's own method, where the plain dialogs call hideWindow
    // directly.
    closeButton(screen, size, [c] { if (c) c->HideThisScreen(); });

    label(panel, "RulesLabel", "Rules", {0, 350}, 30, kSoft, {500, 40});
    auto& group = panel.addComponent<RadioGroup>();
    const char* names[3] = {"ClassicToggle", "QuickToggle", "MasterToggle"};
    const char* captions[3] = {"Classic", "Quick", "Master"};
    const char* hints[3] = {"All four pawns home to win", "The first pawn home wins", "Two pawns together make a block"};
    for (int i = 0; i < 3; ++i) {
        Toggle& t = ruleToggle(panel, names[i], captions[i], hints[i], 270.0f - 95.0f * static_cast<float>(i));
        // The controller and the radio group receive the same toggles in the same order: 0
        // Classic, 1 Quick, 2 Master. Reordering the arrays above changes what each index stands
        // for.
        config.Toggles.push_back(Handle<Toggle>(&t));
        group.toggles.push_back(Handle<Toggle>(&t));
    }

    label(panel, "FeeLabel", "Entry fee", {0, -40}, 30, kSoft, {500, 40});
    GameObject& coin = at(panel, "Coin", {-70, -110}, {44, 44});
    picture(coin, "coin");
    Text& bid = label(panel, "BidText", "0", {20, -110}, 44, kGold, {160, 60});
    config.bidText = bid;
    config.MinusButton = button(panel, "MinusButton", "-", {-220, -110}, {90, 90}, "button_red",
                                [c] { if (c) c->DecreaseBid(); });
    config.PlusButton = button(panel, "PlusButton", "+", {220, -110}, {90, 90}, "button_green",
                               [c] { if (c) c->IncreaseBid(); });

    button(panel, L::StartButton, "Start", {0, -250}, {340, 100}, "button_green", [c] { if (c) c->startGame(); });

    // The private room's two ways in: create a room (the start button does it) or join by code.
    GameObject& join = at(panel, L::PrivateRoomJoin, {0, -380}, {560, 100});
    // Has no handler yet because the code dialog it opens does not exist; buildDialogs finds this
    // button by its path and attaches one.
    button(join, "JoinByCodeButton", "Join with a code", {0, 0}, {340, 90}, "button_orange", {});
    join.setActive(false);
    config.privateRoomJoin = join.handle();
    // The start button creates a private room unless a join by code has just been asked for.
    if (auto* start = panel.findChild(L::StartButton)->getComponent<Button>()) {
        // Clears the handler given when the button was created. With both attached, one press
        // would call startGame twice.
        start->removeAllClickListeners();
        start->addClickListener([c] {
            if (!c) return;
            // The game type is read at the click, since the same button serves public and private
            // games. The room has to be marked as created before startGame runs.
            if (GameManager::Instance().type == MyGameType::Private) c->setCreatedProvateRoom();
            c->startGame();
        });
    }
    menu.GameConfigurationScreen = screen.handle();
}

// Builds the small dialogs in drawing order, so a later one lies above an earlier one: "Room not
// found" appears over the code dialog that leads to it.
void buildDialogs(GameObject& root, InitMenuScript& menu) {
    Handle<InitMenuScript> m = handleOf(menu);
    // Dereferenced without a test, so buildGameConfiguration must already have run on this root.
    GameObject& configScreen = *root.findChild(L::GameConfiguration);

    // Join by code.
    const Vec2 codeSize{620, 560};
    GameObject& code = window(root, L::EnterCodeDialog, "Join a private room", codeSize);
    GameObject& cp = panelOf(code);
    label(cp, "Prompt", "Type the 8-digit code your friend shared", {0, 150}, 26, kSoft, {540, 40});
    InputField& codeField = inputField(cp, L::CodeInput, "Room code", {0, 60}, {420, 90});
    codeField.setContent(InputField::Content::Integer);
    // The prompt above and the notice below both say 8 digits in plain text; change all three
    // together.
    codeField.setCharacterLimit(8);
    Text& tooShort = label(cp, "TooShort", "The code has 8 digits", {0, -20}, 24, kNotice, {500, 36});
    // Hidden at first; the controller receives its handle as confirmationText so that it can bring
    // the notice up.
    tooShort.gameObject().setActive(false);
    auto& codeDialog = code.addComponent<EnterPrivateCodeDialogController>();
    // The dialog controller is created before the Join button because the button's handler needs a
    // handle to it.
    Handle<EnterPrivateCodeDialogController> cd(&codeDialog);
    Button& joinButton = button(cp, L::JoinButton, "Join", {0, -130}, {300, 90}, "button_green",
                                [cd] { if (cd) cd->JoinByRoomID(); });
    Handle<GameObject> codeWindow = code.handle();
    closeButton(code, codeSize, [codeWindow] { InitMenuScript::hideWindow(codeWindow); });
    // The controller takes the field twice, as an object and as its InputField component, and the
    // join button in the same two forms. Both must come from the same widget.
    codeDialog.inputField = codeField.gameObject().handle();
    codeDialog.field = Handle<InputField>(&codeField);
    codeDialog.confirmationText = tooShort.gameObject().handle();
    codeDialog.joinButton = joinButton.gameObject().handle();
    codeDialog.join = joinButton;
    codeDialog.GameConfiguration = configScreen.handle();
    // Resolves to Panel/PrivateRoomJoin/JoinByCodeButton below the configuration screen. If any
    // part of that path is renamed the lookup fails and the button silently stays without an
    // action.
    if (GameObject* entry = configScreen.findChild(std::string("Panel/") + L::PrivateRoomJoin + "/JoinByCodeButton"))
        entry->getComponent<Button>()->addClickListener([codeWindow] { InitMenuScript::showWindow(codeWindow); });

    const Vec2 small{560, 380};
    GameObject& failed = window(root, L::FailedJoinDialog, "Room not found", small);
    label(panelOf(failed), "Message", "No room has this code. Check it with your friend.", {0, 20}, 28, {1, 1, 1, 1},
          {480, 100});
    Handle<GameObject> failedWindow = failed.handle();
    button(panelOf(failed), "OkButton", "OK", {0, -120}, {200, 80}, "button_green",
           [failedWindow] { InitMenuScript::hideWindow(failedWindow); });
    // Can be set only now, after the second window exists, although it belongs to the code
    // dialog's controller.
    codeDialog.failedDialog = failedWindow;

    // Change name.
    const Vec2 nameSize{620, 500};
    GameObject& change = window(root, L::ChangeNameDialog, "Change your name", nameSize);
    GameObject& np = panelOf(change);
    InputField& nameField = inputField(np, L::NameInput, "New name", {0, 80}, {480, 90});
    nameField.setCharacterLimit(24);
    // Named like the notice in the code dialog, but the two live under different panels, so a
    // lookup within one panel finds its own.
    Text& empty = label(np, "TooShort", "The name cannot be empty", {0, 0}, 24, kNotice, {480, 36});
    empty.gameObject().setActive(false);
    button(np, L::ConfirmNameButton, "Save", {0, -110}, {260, 90}, "button_green",
           [m] { if (m) m->changeUserName(); });
    Handle<GameObject> changeWindow = change.handle();
    closeButton(change, nameSize, [changeWindow] { InitMenuScript::hideWindow(changeWindow); });
    // The Save button acts through InitMenuScript, so the window, the input field and the notice
    // are all handed to it; there is no separate controller as with the code dialog.
    menu.changeDialog = changeWindow;
    menu.inputNewName = Handle<InputField>(&nameField);
    menu.tooShortText = empty.gameObject().handle();

    // Not enough coins.
    GameObject& poor = window(root, L::NotEnoughCoinsDialog, "Not enough coins", small);
    label(panelOf(poor), "Message", "Your coins do not cover the entry fee of this table.", {0, 20}, 28,
          {1, 1, 1, 1}, {480, 100});
    Handle<GameObject> poorWindow = poor.handle();
    button(panelOf(poor), "OkButton", "OK", {0, -120}, {200, 80}, "button_green",
           [poorWindow] { InitMenuScript::hideWindow(poorWindow); });
    // The general name "dialog" refers to this not-enough-coins window.
    menu.dialog = poorWindow;

    // Rate prompt.
    GameObject& rate = window(root, L::RateWindow, "Enjoying the game?", small);
    label(panelOf(rate), "Message", "Rate us in the store.", {0, 30}, 28, {1, 1, 1, 1}, {480, 60});
    Handle<GameObject> rateWindow = rate.handle();
    button(panelOf(rate), "RateButton", "Rate", {-120, -110}, {200, 80}, "button_green", [m, rateWindow] {
        if (m) m->QuitApp();
        InitMenuScript::hideWindow(rateWindow);
    });
    button(panelOf(rate), "LaterButton", "Later", {120, -110}, {200, 80}, "button_grey",
           [rateWindow] { InitMenuScript::hideWindow(rateWindow); });
    menu.rateWindow = rateWindow;

    // A guest's sign-out deletes the only key to his account.
    GameObject& signOut = window(root, L::SignOutDialog, "Sign out?", {560, 420});
    label(panelOf(signOut), "Message", "You play as a guest. Signing out deletes this account and its coins for good.",
          {0, 40}, 26, {1, 1, 1, 1}, {480, 130});
    Handle<GameObject> signOutWindow = signOut.handle();
    button(panelOf(signOut), L::ConfirmSignOutButton, "Sign out", {-120, -130}, {200, 80}, "button_red",
           [m, signOutWindow] {
               // The dialog closes before the switch begins. It uses its own handle, so it is
               // hidden even when the menu is already gone, while switchUser is then skipped.
               InitMenuScript::hideWindow(signOutWindow);
               if (m) m->switchUser();
           });
    button(panelOf(signOut), "CancelButton", "Cancel", {120, -130}, {200, 80}, "button_grey",
           [signOutWindow] { InitMenuScript::hideWindow(signOutWindow); });
    menu.signOutDialog = signOutWindow;

    // Video reward (filled in, never offered).
    GameObject& video = window(root, "VideoRewardDialog", "Free coins", small);
    // Only the text is handed over; the window has no buttons and its own handle is not stored.
    menu.rewardDialogText = label(panelOf(video), "Message", "", {0, 20}, 28, {1, 1, 1, 1}, {480, 60});

    // Social sign-in.
    GameObject& social = window(root, "SocialUnavailableDialog", "Facebook", small);
    label(panelOf(social), "Message", "Facebook sign-in is not available in this version.", {0, 20}, 28,
          {1, 1, 1, 1}, {480, 100});
    Handle<GameObject> socialWindow = social.handle();
    button(panelOf(social), "OkButton", "OK", {0, -120}, {200, 80}, "button_green",
           [socialWindow] { InitMenuScript::hideWindow(socialWindow); });
    menu.socialUnavailableNotice = socialWindow;
}

// Builds the invitation popup around a PhotonChatListener, which keeps all the handles, so the
// menu argument is not needed. It does not use window(); the box has its own Animator instead of a
// transition controller.
void buildInvitationDialog(GameObject& root, InitMenuScript&) {
    GameObject& holder = at(root, L::InvitationDialog, {0, 0}, {720, 1280});
    // The listener sits on the holder, which stays active, while only the box inside is switched
    // off. On the box itself it would be switched off along with it.
    auto& listener = holder.addComponent<PhotonChatListener>();
    Handle<PhotonChatListener> l(&listener);
    // Starts above the visible area: centred at 900 with a height of 420, its lower edge is 690,
    // past the screen's top at 640.
    GameObject& box = at(holder, "Window", {0, 900}, {620, 420});
    picture(box, "dialog_invite", {0.2f, 0.28f, 0.5f, 1});
    listener.animator = box.addComponent<Animator>();
    listener.window = box.handle();
    label(box, "Title", "Invitation", {0, 160}, 36, kGold, {560, 50});
    listener.text = label(box, "Text", "", {0, 80}, 28, {1, 1, 1, 1}, {560, 80});
    GameObject& coin = at(box, "Coin", {-60, 10}, {38, 38});
    picture(coin, "coin");
    Text& fee = label(box, "Fee", "0", {20, 10}, 30, kGold, {140, 40});
    fee.setAlign(TextAlign::Left);
    listener.payoutCoinsText = fee;
    // Each button reports its answer as a word: "accepted", "rejected" or "ok". These strings are
    // the contract with hideDialog, so change them on both sides together.
    Button& accept = button(box, "AcceptButton", "Accept", {-140, -120}, {230, 90}, "button_green",
                            [l] { if (l) l->hideDialog("accepted"); });
    Button& reject = button(box, "RejectButton", "Decline", {140, -120}, {230, 90}, "button_red",
                            [l] { if (l) l->hideDialog("rejected"); });
    Button& ok = button(box, "OkButton", "OK", {0, -120}, {200, 90}, "button_grey",
                        [l] { if (l) l->hideDialog("ok"); });
    // OK spans -100 to 100 and overlaps both Accept (-255 to -25) and Decline (25 to 255), so it
    // must not be shown together with them and starts hidden.
    ok.gameObject().setActive(false);
    listener.acceptButton = accept.gameObject().handle();
    listener.rejectButton = reject.gameObject().handle();
    listener.okButton = ok.gameObject().handle();
    box.setActive(false);
}

}  // namespace ludo::menu_layout_detail
