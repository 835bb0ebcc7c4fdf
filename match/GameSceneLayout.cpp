// Layout of the game scene in the 720 x 1280 portrait space (anchored positions, centre origin,
// y up). Pictures are names from the asset catalogue; placeholders where art is still to come.
#include "match/GameSceneLayout.h"

#include <string>

#include "match/ChatWindowController.h"
#include "match/FriendRequestDialog.h"
#include "match/DiceVerifyWindow.h"
#include "match/GameFinishWindowController.h"
#include "match/GameGUIController.h"
#include "match/PlayerAvatarController.h"
#include "match/PlayerInfoController.h"
#include "match/SeatColourFrame.h"
#include "match/StaticGameVariablesController.h"
#include "match/UpdatePlayerTimer.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/LayoutKit.h"
#include "platform/engine/Text.h"
#include "rules/BoardBuilder.h"
#include "rules/GameDiceController.h"
#include "rules/LudoPawnController.h"

namespace ludo {

using namespace layout;

namespace {

// Picture names are numbered from zero, so these are avatar_0 to avatar_11.
constexpr int kAvatarPictures = 12;
constexpr int kEmojiPerPack = 8;
constexpr int kEmojiPacks = 6;  // the free pack and the five sold in the shop
// One per seat. It sets both the number of rows in the finish window and the number of place
// pictures each seat frame can show.
constexpr int kPlaces = 4;

// Seat frames beside each seat's die: bottom left, top left, top right, bottom right.
// Far enough in that the turn ring (152 wide) stays on the screen, far enough out that it keeps
// clear of the die.
constexpr Vec2 kSeatFrame[4] = {{-282, -415}, {-282, 415}, {282, 415}, {282, -415}};
// Bubbles open towards the board's centre line.
constexpr Vec2 kBubbleOffset[4] = {{150, 95}, {150, -95}, {-150, -95}, {-150, 95}};

// The board scene's captions are dark, and its buttons do not grey out.
constexpr Color kSceneText{0, 0, 0, 1};
const ButtonLook kSceneButton{.fontSize = 26, .colour = kSceneText, .inset = {12, 8}, .dimWhenDisabled = false};

// Does nothing when the engine already knows the clip, so building the scene again on the same
// engine does not define it twice.
void defineSceneAnimations(Engine& engine) {
    if (engine.animations().find("MessageBubbleAnimation")) return;
    AnimationClip bubble;
    bubble.name = "MessageBubbleAnimation";
    bubble.length = 3.0f;
    bubble.tracks.push_back({ClipTrack::Property::Scale, 0.85f, 1.0f, Ease::OutQuad});
    // The clip hides its own object after its three seconds, so a bubble that plays it needs no
    // timer elsewhere to close it.
    bubble.endEvents.push_back([](GameObject& o) { o.setActive(false); });
    engine.animations().define(std::move(bubble));
}

// Builds one seat's frame and chat bubble and joins them to the die, pawns and home lock the board
// already made, so buildBoard has to run first. `seat` must be 0 to 3: it indexes the position
// tables above, the board's arrays and the controller's arrays, and all of them have to mean the
// same seat.
void buildSeat(Engine& engine, GameObject& root, GameGUIController& gui, const BuiltBoard& board, int seat) {
    const std::string s = std::to_string(seat);
    // The x of 282 leaves little room: the turn ring reaches 76 further out, to 358, and the
    // screen's edge is at 360. A wider ring or a frame moved outwards would be cut off.
    const Vec2 pos = kSeatFrame[seat];
    auto& frameObject = at(root, "Player" + s, pos, {120, 120});
    auto& frame = frameObject.addComponent<PlayerAvatarController>();
    auto& main = at(frameObject, "Main", {0, 0}, {120, 120});
    auto& ring = picture(main, "avatar_frame");
    // A seat without a die keeps the plain frame. With one, the component gets both the frame
    // picture and the die's picture, which is its source for the seat's colour.
    if (board.dice[seat]) {
        auto& tint = main.addComponent<SeatColourFrame>();
        tint.frame = Handle<Image>(&ring);
        tint.seatColour = Handle<Image>(board.dice[seat]->gameObject().getComponent<Image>());
    }
    auto& avatar = at(main, "Avatar", {0, 0}, {100, 100});
    frame.Avatar = Handle<Image>(&picture(avatar, "avatar_default"));
    // Names sit on the screen's side of the ring (below it at the bottom, above it at the top),
    // lean towards the screen's middle and shrink to their box, so long ones stay on screen.
    auto& name = label(main, "Name", "", {pos.x < 0 ? 40.0f : -40.0f, seat == 0 || seat == 3 ? -95.0f : 95.0f},
                       22, kSceneText);
    // The width goes with the sideways shift of 40. For seat 0 the centre is at -282 + 40 = -242,
    // so the box starts at -342, still 18 inside the screen's edge; without the shift it would
    // start at -382, off the screen.
    name.gameObject().transform().size = {200, 30};
    name.setSingleLine(true);
    frame.Name = Handle<Text>(&name);
    // The ring runs just outside the frame, so the seat's colour stays visible during its turn.
    auto& timerObject = at(main, "Timer", {0, 0}, {152, 152});
    auto& timerRing = picture(timerObject, "timer_ring");
    auto& timer = timerObject.addComponent<UpdatePlayerTimer>();
    timer.timer = Handle<Image>(&timerRing);
    auto& warning = at(timerObject, "Warning", {0, 0});
    timer.audioSources.push_back(Handle<AudioSource>(&warning.addComponent<AudioSource>("timer_warning")));
    timer.GUIController = Handle<GameGUIController>(&gui);
    // Seat 0 is wired as this device's own player: its timer alone is marked as ours and given a
    // die here. buildChatWindow makes the same assumption when it takes bubble 0 as our bubble.
    if (seat == 0) {
        timer.myTimer = true;
        timer.gameDiceController = board.dice[0];
    }
    // Timers start switched off. StartTimer later activates the current player's timer and
    // deactivates the others, so at most one ring shows after each call.
    timerObject.setActive(false);
    // The seat colour's shape on the frame's rim, towards the board, drawn over the turn ring.
    auto& shape = at(main, "Shape", {pos.x < 0 ? 44.0f : -44.0f, seat == 0 || seat == 3 ? 44.0f : -44.0f}, {34, 34});
    picture(shape, "seat_shape_circle");
    // The controller reaches the seat's shape through this list, not through the avatar component.
    gui.seatShapes[seat].objectsArray.push_back(shape.handle());
    auto& crown = at(main, "Crown", {0, 70}, {60, 40});
    picture(crown, "crown");
    // Stays hidden until SetFinishGame shows it for the player who takes first place.
    crown.setActive(false);
    auto& badge = at(main, "Position", {0, 0}, {90, 90});
    // place_1 is only the starting picture of a hidden badge; the pictures for the real placing
    // are listed in PositionSprites below.
    frame.Position = Handle<Image>(&picture(badge, "place_1"));
    badge.setActive(false);
    auto& left = at(main, "LeftRoom", {0, 0}, {100, 40});
    picture(left, "left_marker");
    label(left, "Label", "LEFT", {0, 0}, 22, kSceneText);
    left.setActive(false);
    // Shown while the service holds the seat of a player whose connection was cut.
    auto& reconnecting = at(main, "Reconnecting", {0, 0}, {150, 40});
    picture(reconnecting, "left_marker");
    label(reconnecting, "Label", "Reconnecting...", {0, 0}, 20, kSceneText).gameObject().transform().size = {140, 34};
    reconnecting.setActive(false);
    // showReconnecting gets its object here. The match controller turns it on when another
    // player's connection is cut and off when he is back.
    frame.reconnectingObject = reconnecting.handle();
    // Place p is stored at index p - 1: place_1 at 0 and place_4 at 3.
    for (int p = 1; p <= kPlaces; ++p) frame.PositionSprites.push_back("place_" + std::to_string(p));
    frame.PlayerLeftRoomAudio = Handle<AudioSource>(&at(main, "LeftSound", {0, 0}).addComponent<AudioSource>("player_left"));
    frame.Timer = timerObject.handle();
    frame.MainObject = main.handle();
    frame.Crown = crown.handle();
    frame.leftRoomObject = left.handle();
    // No click action is attached here; the controller receives the button through
    // PlayersAvatarsButton below.
    auto& avatarButton = main.addComponent<Button>();

    // The bubble hangs from the root and not from the frame, so the seat's position has to be
    // added by hand. Seat 0 gives (-282 + 150, -415 + 95) = (-132, -320), and seat 2 mirrors it at
    // (132, 320). Moving a seat frame in its table therefore moves its bubble along.
    auto& bubble = at(root, "ChatBubble" + s, {pos.x + kBubbleOffset[seat].x, pos.y + kBubbleOffset[seat].y}, {220, 90});
    picture(bubble, "chat_bubble");
    bubble.addComponent<Animator>();
    auto& bubbleText = at(bubble, "Text", {0, 0}, {200, 70});
    bubbleText.addComponent<Text>("").setFontSize(24);
    auto& bubbleImage = at(bubble, "Image", {0, 0}, {64, 64});
    picture(bubbleImage, "");
    // Hidden only once its children are in place; the clip's end hides it again after each
    // showing.
    bubble.setActive(false);

    // From here on the controller's arrays are filled at the seat's own index. A part built above
    // but left out here would be on screen with the controller unable to reach it.
    gui.Players[seat] = frameObject.handle();
    gui.PlayersTimers[seat] = timerObject.handle();
    gui.PlayersChatBubbles[seat] = bubble.handle();
    gui.PlayersChatBubblesText[seat] = bubbleText.handle();
    gui.PlayersChatBubblesImage[seat] = bubbleImage.handle();
    gui.PlayersDices[seat] = board.dice[seat];
    gui.HomeLockObjects[seat] = board.homeLocks[seat];
    gui.seatSquares[seat] = board.seatSquares[seat];
    gui.PlayersAvatarsButton[seat] = Handle<Button>(&avatarButton);
    // The die's own picture doubles as its background, so there is no separate object to keep in
    // step. Without a die the handle stays empty.
    if (board.dice[seat]) gui.diceBackgrounds[seat] = Handle<Image>(board.dice[seat]->gameObject().getComponent<Image>());
    for (auto& pawn : board.pawns[seat]) {
        // A missing pawn is skipped in all three lists together. Entry i therefore means the same
        // pawn in each of them, though it may differ from the pawn's index on the board when one
        // before it is missing.
        if (!pawn) continue;
        gui.PlayersPawns[seat].objectsArray.push_back(pawn->gameObject().handle());
        gui.playersPawnsColors[seat].objectsArray.push_back(pawn->pawnTop);
        gui.playersPawnsMultiple[seat].objectsArray.push_back(pawn->pawnTopMultiple);
    }
    (void)engine;
}

// The root object and its controller stay active while only the Window child is hidden. That lets
// the match controller call showWindow on a closed window.
void buildFinishWindow(Engine& engine, GameGUIController& gui) {
    auto& root = engine.createObject("GameFinishWindow");
    auto& c = root.addComponent<GameFinishWindowController>();
    // The window covers the whole screen with a dim backdrop, so the match's LEAVE and CHAT
    // buttons are behind it and out of reach while it is open.
    auto& window = at(root, "Window", {0, 0}, {720, 1280});
    // A tint of black at 0.6 dims the match behind it without hiding it.
    picture(window, "panel_background").setColor({0, 0, 0, 0.6f});
    auto& panel = at(window, "Panel", {0, 0}, {640, 900});
    picture(panel, "window_background");
    c.Title = Handle<Text>(&label(panel, "Title", "GAME OVER", {0, 390}, 40, kSceneText));
    c.Title->gameObject().transform().size = {580, 56};
    auto& coinsWon = label(panel, "CoinsWon", "", {0, 340}, 26, kSceneText);
    coinsWon.gameObject().transform().size = {580, 36};
    coinsWon.setColor({0.55f, 0.4f, 0.0f, 1});
    c.CoinsWon = Handle<Text>(&coinsWon);
    // Row r is for place r + 1. The rows sit at y 220, 100, -20 and -140, 120 apart and 110 high,
    // so the last one ends at -195, clear of the prizes that start at -225. A fifth row would run
    // into them.
    for (int r = 0; r < kPlaces; ++r) {
        const std::string i = std::to_string(r);
        auto& row = at(panel, "Row" + i, {0, 220.0f - 120.0f * r}, {580, 110});
        auto& bg = at(row, "Background", {0, 0}, {580, 110});
        picture(bg, "row_highlight");
        // Highlights start off, and their handles are passed on so the window's controller can
        // switch single rows.
        bg.setActive(false);
        auto& place = at(row, "Place", {-240, 0}, {60, 60});
        picture(place, "place_" + std::to_string(r + 1));
        auto& avatar = at(row, "Avatar", {-150, 0}, {90, 90});
        c.AvatarsImage.push_back(Handle<Image>(&picture(avatar, "avatar_default")));
        auto& name = label(row, "Name", "", {105, 0}, 28, kSceneText);
        // Left-aligned text starts at the box's left edge, 105 - 170 = -65, which is clear of the
        // avatar ending at -105. A different width moves that edge, so the centre has to move with
        // it.
        name.gameObject().transform().size = {340, 40};
        name.setSingleLine(true);
        name.setAlign(TextAlign::Left);
        c.Names.push_back(Handle<Text>(&name));
        // The id stays in the player information window; here it is kept for the copy of a
        // placing, never shown under the name.
        auto& id = label(row, "Id", "", {80, -30}, 18, kSceneText);
        id.gameObject().setActive(false);
        c.Ids.push_back(Handle<Text>(&id));
        // The per-row lists are filled once per pass, so index r reaches the name, avatar, id and
        // place mark of one and the same row.
        c.AvatarsMain.push_back(row.handle());
        c.Backgrounds.push_back(bg.handle());
        c.placeIndicators.push_back(place.handle());
    }
    const char* prizeCaptions[] = {"1st PRIZE", "2nd PRIZE"};
    // Two boxes, because payPrize pays only first and second place.
    for (int p = 0; p < 2; ++p) {
        auto& prize = at(panel, "Prize" + std::to_string(p), {p == 0 ? -140.0f : 140.0f, -265}, {220, 80});
        picture(prize, "prize_background");
        picture(at(prize, "Coin", {-70, 0}, {44, 44}), "coin");
        c.PrizeMainObjects.push_back(prize.handle());
        auto& caption = label(prize, "Caption", prizeCaptions[p], {20, 18}, 18, kSceneText);
        caption.setColor({1, 0.85f, 0.3f, 1});
        caption.gameObject().transform().size = {130, 24};
        auto& amount = label(prize, "Amount", "0", {20, -10}, 28, kSceneText);
        amount.setColor({1, 1, 1, 1});
        amount.gameObject().transform().size = {130, 36};
        c.prizeText.push_back(Handle<Text>(&amount));
    }
    c._roomCode = Handle<Text>(&label(panel, "RoomCode", "", {-60, -340}, 26, kSceneText));
    // Click actions outlive this function, so they keep handles by value and test them before use.
    // A captured reference to a local would dangle by the time of a click.
    Handle<GameGUIController> g(&gui);
    button(panel, "ShareButton", "SHARE", {-210, -410}, {190, 70},
           "button_green", [g] { if (g) g->ShareScreenShot(); }, kSceneButton);
    button(panel, "DiceButton", "DICE", {0, -410}, {190, 70},
           "button_green", [g] { if (g) g->ShowDiceCheck(); }, kSceneButton);
    // Leaves straight away without the leave dialog: the match is over, so there is no entry fee
    // left to warn about. The dialog's own button passes false instead.
    button(panel, "MenuButton", "MENU", {210, -410}, {190, 70},
           "button_green", [g] { if (g) g->LeaveGame(true); }, kSceneButton);
    Handle<GameFinishWindowController> self(&c);
    c.copyButton = button(panel, "CopyButton", "COPY", {150, -340}, {120, 50}, "button_green", [self] {
        if (self && self->_roomCode) self->CopyToClipboard(*self->_roomCode);
    }, kSceneButton).gameObject().handle();
    c.copyButton->setActive(false);
    window.setActive(false);
    c.Window = window.handle();
    gui.GameFinishWindow = Handle<GameFinishWindowController>(&c);
    // Above the finish window, which opens it.
    gui.diceVerifyWindow = Handle<DiceVerifyWindow>(&buildDiceVerifyWindow(root, kSceneButton));
}

// Asks before LEAVE forfeits the entry fee.
void buildLeaveDialog(Engine& engine, GameGUIController& gui) {
    auto& root = engine.createObject("LeaveDialog");
    auto& window = at(root, "Window", {0, 0}, {600, 420});
    picture(window, "window_background");
    label(window, "Title", "Leave the match?", {0, 140}, 36, kSceneText);
    auto& message = label(window, "Message", "You lose your entry fee.", {0, 40}, 26, kSceneText);
    message.gameObject().transform().size = {520, 80};
    Handle<GameGUIController> g(&gui);
    // Both buttons close the dialog through this one handle to its root, and the controller gets
    // the same handle below, so opening and closing act on the same object.
    Handle<GameObject> dialog = root.handle();
    button(window, "LeaveButton", "LEAVE", {-130, -120}, {220, 80}, "button_green", [g, dialog] {
        if (dialog) dialog->setActive(false);
        if (g) g->LeaveGame(false);
    }, kSceneButton);
    button(window, "StayButton", "STAY", {130, -120}, {220, 80}, "button_green", [dialog] {
        if (dialog) dialog->setActive(false);
    }, kSceneButton);
    // Here the whole root is switched off, since the dialog has no controller component of its own
    // that must stay active.
    root.setActive(false);
    gui.leaveDialog = dialog;
}

// Must run after the seats are built: it copies the handles of seat 0's bubble out of the
// controller, and before buildSeat has run those would be empty.
void buildChatWindow(Engine& engine, GameGUIController& gui) {
    auto& root = engine.createObject("Chat");
    Handle<GameGUIController> g(&gui);
    auto& chatButton = at(root, "ChatButton", {250, -600}, {150, 70});
    picture(chatButton, "button_green");
    label(chatButton, "Label", "CHAT", {0, 0}, 26, kSceneText);
    chatButton.addComponent<Button>().addClickListener([g] { if (g) g->ShowHideChatWindow(); });
    // Above the chat button: a page of phrases (3 x 6) over two rows of emojis, each list with
    // page turners at its sides when it needs more than one page.
    auto& window = at(root, "ChatWindow", {0, -170}, {680, 720});
    picture(window, "window_background");
    auto& grid = at(window, "GridView", {0, 90}, {580, 480});
    auto& emoji = at(window, "HorizontalEmojiView", {0, -255}, {580, 150});
    auto& chat = root.addComponent<ChatWindowController>();
    // The first pair repeats the size of the matching container above and has to change with it. A
    // page holds 3 x 6 = 18 phrases.
    chat.phraseGrid = {{580, 480}, 3, 6, 10};
    // A page holds 8 x 2 = 16 emojis, the content of two packs, so all 48 would fill three pages.
    chat.emojiGrid = {{580, 150}, 8, 2, 8};
    // Makes one page turner with no action of its own; the chat controller gets its handle. The
    // window is captured by reference, which works because the helper is used only inside this
    // function. At x = -316 and 46 wide, a turner spans -339 to -293, fitting between the window's
    // edge at -340 and the grid's at -290.
    auto turner = [&window](const char* name, const char* caption, Vec2 position) {
        return Handle<Button>(&button(window, name, caption, position, {46, 110}, "button_green", [] {}, kSceneButton));
    };
    chat.phrasesPrevious = turner("PhrasesPrevious", "<", {-316, 90});
    chat.phrasesNext = turner("PhrasesNext", ">", {316, 90});
    chat.emojiPrevious = turner("EmojiPrevious", "<", {-316, -255});
    chat.emojiNext = turner("EmojiNext", ">", {316, -255});
    chat.gridView = grid.handle();
    chat.horizontalEmojiView = emoji.handle();
    chat.ChatButton = chatButton.handle();
    chat.chatWindow = window.handle();
    // Our own bubble is also one of the controller's seat bubbles. These are handles to the same
    // objects, not copies.
    chat.myChatBubble = gui.PlayersChatBubbles[0];
    chat.myChatBubbleText = gui.PlayersChatBubblesText[0];
    chat.myChatBubbleImage = gui.PlayersChatBubblesImage[0];
    chat.gameGui = g;
    window.setActive(false);
    // The controller and the chat component both hold the window and the button, so either can
    // show or hide them.
    gui.ChatWindow = window.handle();
    gui.ChatWindowControl = Handle<ChatWindowController>(&chat);
    gui.ChatButton = chatButton.handle();
}

void buildInfoWindows(Engine& engine, GameGUIController& gui) {
    Handle<GameGUIController> g(&gui);
    auto& root = engine.createObject("PlayerInfo");
    auto& info = root.addComponent<PlayerInfoController>();
    auto& window = at(root, "Window", {0, 0}, {620, 800});
    picture(window, "window_background");
    auto& avatar = at(window, "Avatar", {0, 280}, {140, 140});
    info.avatar = Handle<Image>(&picture(avatar, "avatar_default"));
    info.defaultAvatar = "avatar_default";
    auto& playerName = label(window, "Name", "", {0, 180}, 32, kSceneText);
    playerName.gameObject().transform().size = {560, 44};
    playerName.setSingleLine(true);
    info.playername = Handle<Text>(&playerName);
    info._userID = Handle<Text>(&label(window, "UserID", "", {0, 140}, 20, kSceneText));
    // Both fields point to the same label, so text set through one shows in the other.
    info._idText = info._userID;
    const char* rows[] = {"TotalEarnings", "CurrentMoney", "GamesWon", "WinRate", "TwoPlayerWins",
                          "FourPlayerWins", "GamesPlayed"};
    const char* captions[] = {"Total earnings", "Coins", "Games won", "Win rate", "2-player wins",
                              "4-player wins", "Games played"};
    // The three arrays are read with one index and must keep the same order: entry r gives the
    // object's name, its caption and the field that receives the value label. A row added to only
    // one of them would pair captions with the wrong figures.
    Handle<Text>* values[] = {&info.TotalEarningsValue, &info.CurrentMoneyValue, &info.GamesWonValue,
                              &info.WinRateValue, &info.TwoPlayerWinsValue, &info.FourPlayerWinsValue,
                              &info.GamesPlayedValue};
    for (int r = 0; r < 7; ++r) {
        // Rows run down in steps of 55, from 80 to 80 - 55 * 6 = -250. That leaves the buttons at
        // -330 free; another row would come close to them.
        const float y = 80.0f - 55.0f * r;
        auto& caption = label(window, std::string(rows[r]) + "Text", captions[r], {-130, y}, 22, kSceneText);
        *values[r] = Handle<Text>(&label(window, std::string(rows[r]) + "Value", "", {170, y}, 22, kSceneText));
        // Row 5 is FourPlayerWins, the one row whose caption is kept as well as its value. The
        // number has to follow if the rows are reordered.
        if (r == 5) info.FourPlayerWinsText = caption.gameObject().handle();
    }
    Handle<PlayerInfoController> self(&info);
    // This button and the edit button below share one position and size, so showing both at once
    // would put one over the other. Their handles are kept so that each can be switched
    // separately.
    info.addFriendButton = button(window, "AddFriendButton", "ADD FRIEND", {0, -330}, {260, 70},
                                  "button_green", [g] { if (g) g->AddFriendButtonClick(); }, kSceneButton).gameObject().handle();
    info.editProfileButton = button(window, "EditProfileButton", "EDIT", {0, -330}, {260, 70},
                                    "button_green", [] {}, kSceneButton)
                                 .gameObject().handle();
    info.EditButton = info.editProfileButton;
    info.copyIdButton = button(window, "CopyButton", "COPY", {220, 140}, {110, 46}, "button_green", [self] {
        if (self) self->CopyToClipboard();
    }, kSceneButton).gameObject().handle();
    auto& close = at(window, "CloseButton", {255, 345}, {70, 70});
    picture(close, "button_close");
    // Reads the window from the component at the time of the click, so it does not matter that
    // info.window is set only further down.
    close.addComponent<Button>().addClickListener([self] {
        if (self && self->window) self->window->setActive(false);
    });
    window.setActive(false);
    info.window = window.handle();
    gui.PlayerInfoWindow = self;

    auto& added = engine.createObject("AddedFriendWindow");
    added.transform().size = {520, 260};
    picture(added, "window_background");
    label(added, "Message", "Friend request sent", {0, 40}, 28, kSceneText);
    // The OK button sits inside the window it closes, and this handle lets its action reach that
    // window.
    Handle<GameObject> addedHandle = added.handle();
    button(added, "OkButton", "OK", {0, -70}, {180, 70}, "button_green", [addedHandle] {
        if (addedHandle) addedHandle->setActive(false);
    }, kSceneButton);
    added.setActive(false);
    gui.addedFriendWindow = addedHandle;

    auto& requestRoot = engine.createObject("FriendRequestDialog");
    auto& dialog = requestRoot.addComponent<FriendRequestDialog>();
    auto& requestWindow = at(requestRoot, "Window", {0, 0}, {560, 320});
    picture(requestWindow, "window_background");
    dialog.message = Handle<Text>(&label(requestWindow, "Message", "", {0, 60}, 26, kSceneText));
    Handle<FriendRequestDialog> d(&dialog);
    button(requestWindow, "AcceptButton", "ACCEPT", {-130, -90}, {200, 70},
           "button_green", [d] { if (d) d->accept(); }, kSceneButton);
    button(requestWindow, "DeclineButton", "DECLINE", {130, -90}, {200, 70},
           "button_green", [d] { if (d) d->decline(); }, kSceneButton);
    // Only the question is hidden; the root with the dialog component stays active, so a request
    // can still reach it.
    requestWindow.setActive(false);
    dialog.window = requestWindow.handle();
    // A sibling of the request window and not its child, so it can be shown once the request
    // window has been hidden.
    auto& accepted = at(requestRoot, "AcceptedWindow", {0, 0}, {520, 260});
    picture(accepted, "window_background");
    label(accepted, "Message", "You are now friends", {0, 40}, 28, kSceneText);
    Handle<GameObject> acceptedHandle = accepted.handle();
    button(accepted, "OkButton", "OK", {0, -70}, {180, 70}, "button_green", [acceptedHandle] {
        if (acceptedHandle) acceptedHandle->setActive(false);
    }, kSceneButton);
    accepted.setActive(false);
    dialog.addedFriendWindow = acceptedHandle;
    gui.invitiationDialog = d;
}

}  // namespace

// Builds the scene from parts that depend on earlier ones: the controller comes first, then the
// board, then the seats that link the two, then the chat that borrows seat 0's bubble. The finish
// window and leave dialog come last, after the buttons they must cover.
void buildGameScene(Engine& engine) {
    defineSceneAnimations(engine);

    auto& vars = engine.createObject(StaticGameVariablesController::ObjectName).addComponent<StaticGameVariablesController>();
    for (int i = 0; i < kAvatarPictures; ++i) vars.avatars.push_back("avatar_" + std::to_string(i));
    // 8 x 6 = 48 names, emoji_0 to emoji_47, in one flat list. The pack size and count go along
    // with it so that the list can be divided into packs.
    for (int i = 0; i < kEmojiPerPack * kEmojiPacks; ++i) vars.emoji.push_back("emoji_" + std::to_string(i));
    vars.emojiPerPack = kEmojiPerPack;
    vars.packsCount = kEmojiPacks;

    auto& background = engine.createObject("Background");
    background.transform().size = {720, 1280};
    picture(background, "game_background");
    auto& boardPicture = engine.createObject("LudoBoard");
    boardPicture.transform().size = {690, 690};
    picture(boardPicture, "ludo_board");

    auto& guiObject = engine.createObject(GameGUIController::ObjectName);
    auto& gui = guiObject.addComponent<GameGUIController>();
    gui.ludoBoard = boardPicture.handle();
    // This device's own connection was cut: a small notice while the client takes the seat back.
    auto& notice = at(guiObject, "ReconnectingNotice", {0, 420}, {300, 50});
    picture(notice, "left_marker");
    label(notice, "Label", "Reconnecting...", {0, 0}, 24, kSceneText).gameObject().transform().size = {280, 40};
    // onReconnecting shows the notice and onReconnected hides it, so it starts out of sight.
    notice.setActive(false);
    gui.reconnectingNotice = notice.handle();
    gui.oppoTurnSource = Handle<AudioSource>(&at(guiObject, "OppoTurnSound", {}).addComponent<AudioSource>("opponent_turn"));
    gui.myTurnSource = Handle<AudioSource>(&at(guiObject, "MyTurnSound", {}).addComponent<AudioSource>("my_turn"));
    gui.WinSound = Handle<AudioSource>(&at(guiObject, "WinSound", {}).addComponent<AudioSource>("win"));

    // This value lives only until the function returns; what the match needs from it later is what
    // buildSeat stores in the controller.
    const BuiltBoard board = buildBoard(engine, standardBoardLayout(), nullptr, guiObject.handle());

    auto& seats = engine.createObject("Seats");
    seats.transform().size = {720, 1280};
    // All four seats are built whatever the number of players, as the scene is laid out without
    // knowing the match.
    for (int s = 0; s < 4; ++s) buildSeat(engine, seats, gui, board, s);

    auto& prizes = engine.createObject("Prizes");
    // Each pill says what it is: a bare number at the top of the screen reads as one's own coins.
    auto prizePill = [&](const char* name, const char* pictureName, const char* caption, float x) -> Text& {
        // Pills are 150 wide and centred at -80 and 80, which leaves a gap of 10 between them.
        auto& pill = at(prizes, name, {x, 580}, {150, 60});
        picture(pill, pictureName);
        auto& c = label(pill, "Caption", caption, {23, 13}, 15, kSceneText);
        c.gameObject().transform().size = {92, 20};
        auto& amount = label(pill, "Amount", "0", {23, -9}, 24, kSceneText);
        amount.gameObject().transform().size = {92, 30};
        return amount;
    };
    auto& firstAmount = prizePill("FirstPrize", "prize_first", "1st PRIZE", -80);
    // The helper returns only the amount's text, and the pill is reached as its parent. Wrapping
    // the amount in another object would make this handle point to the wrapper, and hiding the
    // prize would leave the pill's picture behind.
    auto& first = *firstAmount.gameObject().parent();
    gui.firstPrizeText = Handle<Text>(&firstAmount);
    auto& secondAmount = prizePill("SecondPrize", "prize_second", "2nd PRIZE", 80);
    auto& second = *secondAmount.gameObject().parent();
    gui.secondPrizeText = Handle<Text>(&secondAmount);
    gui.firstPrizeObject = first.handle();
    gui.SecondPrizeObject = second.handle();

    Handle<GameGUIController> g(&gui);
    auto& hud = engine.createObject("Hud");
    button(hud, "LeaveButton", "LEAVE", {-260, 590}, {160, 60},
           "button_green", [g] { if (g) g->askLeaveGame(); }, kSceneButton);
    auto& tipButton = button(hud, "TIPButton", "TIP", {-250, -600}, {150, 70},
                             "button_green", [g] { if (g) g->TIPButton(); }, kSceneButton).gameObject();
    // Shown by CheckPlayersIfShouldFinishGame once we are placed while at least two others still
    // play; a click then toggles the tip panel below.
    tipButton.setActive(false);
    auto& tip = at(hud, "TIP", {0, -480}, {600, 120});
    picture(tip, "tip_background");
    label(tip, "Text", "You have finished. You may stay and watch, or leave for the menu.", {0, 0}, 22, kSceneText)
        .gameObject().transform().size = {560, 100};
    tip.setActive(false);
    gui.TIPButtonObject = tipButton.handle();
    gui.TIPObject = tip.handle();

    buildChatWindow(engine, gui);
    buildInfoWindows(engine, gui);
    buildFinishWindow(engine, gui);
    buildLeaveDialog(engine, gui);
}

// Only stores the builder under the scene's name; no object is created by this call.
void registerGameScene(Engine& engine) { engine.registerScene(kGameSceneName, buildGameScene); }

// Gives null when the scene's controller object does not exist, so callers have to check the
// result before using it.
GameGUIController* findGameGUIController(Engine& engine) {
    auto* o = engine.find(GameGUIController::ObjectName);
    return o ? o->getComponent<GameGUIController>() : nullptr;
}

}  // namespace ludo
