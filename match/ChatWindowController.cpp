// Chat window: building the buttons, sending and showing phrases and emojis.
#include "match/ChatWindowController.h"

#include "config/GameManager.h"
#include "config/MyPlayerData.h"
#include "config/StaticStrings.h"
#include "match/GameGUIController.h"
#include "match/StaticGameVariablesController.h"
#include "base/Log.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"

namespace ludo {

namespace {

// A Text on the object itself takes precedence over one on a child. The result may be null, so
// callers test it.
Text* textOn(GameObject* o) {
    if (!o) return nullptr;
    if (auto* t = o->getComponent<Text>()) return t;
    return o->getComponentInChildren<Text>(true);
}

// Turns an unreadable record into an empty list, so start can go on building its buttons when no
// record has been loaded.
std::string ownedList(bool emoji) {
    const auto& data = GameManager::Instance().myPlayerData;
    try {
        return emoji ? data.GetEmoji() : data.GetChats();
    } catch (const PlayerDataError&) {
        return {};
    }
}

}  // namespace

// The picture part is hidden first because the same bubble may still show an earlier emoji. The
// bubble is activated before its animation is played, and each part may be null on its own.
void showBubbleText(GameObject* bubble, GameObject* textPart, GameObject* picturePart,
                    const std::string& text) {
    if (picturePart) picturePart->setActive(false);
    if (textPart) {
        textPart->setActive(true);
        if (auto* t = textOn(textPart)) t->setText(text);
    }
    if (bubble) {
        bubble->setActive(true);
        if (auto* a = bubble->getComponent<Animator>()) a->play("MessageBubbleAnimation");
    }
}

// Mirror of showBubbleText: the text part is hidden so that an earlier phrase does not stay beside
// the picture.
void showBubblePicture(GameObject* bubble, GameObject* textPart, GameObject* picturePart,
                       const std::string& picture) {
    if (textPart) textPart->setActive(false);
    if (picturePart) {
        picturePart->setActive(true);
        if (auto* img = picturePart->getComponent<Image>()) img->setPicture(picture);
    }
    if (bubble) {
        bubble->setActive(true);
        if (auto* a = bubble->getComponent<Animator>()) a->play("MessageBubbleAnimation");
    }
}

// Pack 0 is free and has no entry in the owned list, so list items run one behind the packs: item
// 0 unlocks pack 1, and pack 3 is looked up as item 2.
bool ChatWindowController::emojiPackAvailable(int pack, const std::string& ownedEmoji) {
    return pack == 0 || MyPlayerData::ownsItem(ownedEmoji, pack - 1);
}

// No shift here, unlike the emoji packs: pack 0 must be owned too, since the free phrases come
// from chatMessages instead.
bool ChatWindowController::phrasePackAvailable(int pack, const std::string& ownedChats) {
    return MyPlayerData::ownsItem(ownedChats, pack);
}

void ChatWindowController::start() {
    // A second run would append every button again and add a second listener to each page turner,
    // so that one click would turn two pages.
    if (built_) return;
    built_ = true;
    // Without the holder or its component the three fields keep the values they had; with
    // packsCount at its default 0, no emoji buttons are built.
    if (auto* holder = engine().find(StaticGameVariablesController::ObjectName, true)) {
        if (auto* vars = holder->getComponent<StaticGameVariablesController>()) {
            emojiSprites = vars->emoji;
            emojiPerPack = vars->emojiPerPack;
            packsCount = vars->packsCount;
        }
    }
    for (const auto& phrase : StaticStrings::chatMessages) addPhraseButton(phrase);
    const std::string emoji = ownedList(true);
    for (int p = 0; p < packsCount; ++p) {
        if (!emojiPackAvailable(p, emoji)) continue;
        // The index counts through all packs, including those skipped as not owned, so it always
        // points at the same entry of emojiSprites. With 12 emojis per pack, the fourth of pack 2
        // is 2 * 12 + 3 = 27.
        for (int k = 0; k < emojiPerPack; ++k) addEmojiButton(p * emojiPerPack + k);
    }
    const std::string chats = ownedList(false);
    for (int c = 0; c < static_cast<int>(StaticStrings::chatMessagesExtended.size()); ++c) {
        if (!phrasePackAvailable(c, chats)) continue;
        for (const auto& phrase : StaticStrings::chatMessagesExtended[c]) addPhraseButton(phrase);
    }
    // The listeners read the current page when clicked, not now. They may pass -1 or one past the
    // last page, because showPage wraps the number.
    if (phrasesPrevious) phrasesPrevious->addClickListener([this] { showPhrasePage(phrasePage_ - 1); });
    if (phrasesNext) phrasesNext->addClickListener([this] { showPhrasePage(phrasePage_ + 1); });
    if (emojiPrevious) emojiPrevious->addClickListener([this] { showEmojiPage(emojiPage_ - 1); });
    if (emojiNext) emojiNext->addClickListener([this] { showEmojiPage(emojiPage_ + 1); });
    // Paging comes after all buttons exist, since showPage counts the children of the view and
    // activates only those on the chosen page.
    showPhrasePage(0);
    showEmojiPage(0);
}

void ChatWindowController::showPhrasePage(int page) {
    showPage(gridView.get(), phraseGrid, phrasePage_, page, phrasesPrevious.get(), phrasesNext.get());
}

void ChatWindowController::showEmojiPage(int page) {
    showPage(horizontalEmojiView.get(), emojiGrid, emojiPage_, page, emojiPrevious.get(), emojiNext.get());
}

// Shared by both lists; current refers to the caller's phrasePage_ or emojiPage_ and receives the
// wrapped page. A missing view counts as zero items, and pageCount must still return at least 1
// for it because the result is used as a divisor.
void ChatWindowController::showPage(GameObject* view, const GridPages& grid, int& current, int page,
                                    Button* previous, Button* next) {
    const int items = view ? static_cast<int>(view->childCount()) : 0;
    const int pages = grid.pageCount(items);
    // The remainder of a negative number is negative in C++, hence the added pages. With 3 pages,
    // -1 becomes 2 and 3 becomes 0.
    current = ((page % pages) + pages) % pages;
    for (int i = 0; i < items; ++i) view->child(static_cast<std::size_t>(i))->setActive(grid.pageOf(i) == current);
    for (Button* turner : {previous, next})
        if (turner) turner->gameObject().setActive(pages > 1);
}

void ChatWindowController::addPhraseButton(const std::string& phrase) {
    if (!gridView) return;
    // Read before the button is created, so the child count equals the new button's own place in
    // the grid. Any other child put into the view would take up a place as well.
    const int index = static_cast<int>(gridView->childCount());
    auto& button = engine().createObject("ChatMessageButton", gridView.get());
    button.transform().scale = {1, 1, 1};
    button.transform().position = phraseGrid.centreOf(index);
    button.transform().size = phraseGrid.cellSize();
    button.addComponent<Image>("button_blue");
    auto& label = button.createChild("Label");
    label.transform().size = {phraseGrid.cellSize().x - 16, phraseGrid.cellSize().y - 8};
    auto& text = label.addComponent<Text>(phrase);
    text.setFontSize(22);
    text.setColor({1, 1, 1, 1});
    auto& b = button.addComponent<Button>();
    b.removeAllClickListeners();
    // The phrase is captured by value, so the listener does not depend on the caller's string
    // staying alive.
    b.addClickListener([this, phrase] { SendMessageEvent(phrase); });
}

void ChatWindowController::addEmojiButton(int index) {
    if (!horizontalEmojiView) return;
    // The slot is the place in the grid, while index names the emoji. They differ once a pack is
    // skipped: with 12 per pack and pack 1 not owned, the first emoji of pack 2 has index 24 but
    // slot 12.
    const int slot = static_cast<int>(horizontalEmojiView->childCount());
    auto& button = engine().createObject("ChatEmojiButton", horizontalEmojiView.get());
    button.transform().scale = {1, 1, 1};
    button.transform().position = emojiGrid.centreOf(slot);
    const Vec2 cell = emojiGrid.cellSize();
    // The shorter side of the cell makes the button square and keeps it inside the cell.
    const float side = cell.x < cell.y ? cell.x : cell.y;
    button.transform().size = {side, side};
    // An index beyond the loaded pictures still gets a button, with an empty picture name, and
    // that button sends its index like the others.
    std::string picture = index < static_cast<int>(emojiSprites.size()) ? emojiSprites[index] : "";
    button.addComponent<Image>(picture);
    auto& b = button.addComponent<Button>();
    b.removeAllClickListeners();
    b.addClickListener([this, index] { SendMessageEventEmoji(index); });
}

void ChatWindowController::setButtonLabel(const std::string& label) {
    if (auto* t = textOn(ChatButton.get())) t->setText(label);
}

void ChatWindowController::closeWindow() {
    if (chatWindow) chatWindow->setActive(false);
    setButtonLabel("CHAT");
}

// The local bubble is filled directly from the text, without waiting for the others, and also when
// no gameGui is bound.
void ChatWindowController::SendMessageEvent(const std::string& text) {
    log("Button Clicked " + text);
    if (gameGui) gameGui->sendChatMessage(text);
    closeWindow();
    showBubbleText(myChatBubble.get(), myChatBubbleText.get(), myChatBubbleImage.get(), text);
}

void ChatWindowController::SendMessageEventEmoji(int index) {
    log("Button Clicked " + std::to_string(index));
    if (gameGui) gameGui->sendChatEmoji(index);
    closeWindow();
    std::string picture;
    if (!emojiSprites.empty()) {
        // Only the local picture is clamped; the index was sent unchanged above. With 10 pictures,
        // -1 shows entry 0 and 12 shows entry 9. With none loaded the picture name stays empty.
        int i = index < 0 ? 0 : (index >= static_cast<int>(emojiSprites.size())
                                     ? static_cast<int>(emojiSprites.size()) - 1
                                     : index);
        picture = emojiSprites[i];
    }
    showBubblePicture(myChatBubble.get(), myChatBubbleText.get(), myChatBubbleImage.get(), picture);
}

}  // namespace ludo
