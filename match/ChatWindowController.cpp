// Chat window: building the buttons, sending and showing phrases and emojis.
#include "match/ChatWindowController.h"

#include "config/GameManager.h"
#include "config/MyPlayerData.h"
#include "config/StaticStrings.h"
#include "match/GameGUIController.h"
#include "match/StaticGameVariablesController.h"
#include "platform/Log.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"

namespace ludo {

namespace {

Text* textOn(GameObject* o) {
    if (!o) return nullptr;
    if (auto* t = o->getComponent<Text>()) return t;
    return o->getComponentInChildren<Text>(true);
}

std::string ownedList(bool emoji) {
    const auto& data = GameManager::Instance().myPlayerData;
    try {
        return emoji ? data.GetEmoji() : data.GetChats();
    } catch (const PlayerDataError&) {
        return {};
    }
}

}  // namespace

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

bool ChatWindowController::emojiPackAvailable(int pack, const std::string& ownedEmoji) {
    return pack == 0 || MyPlayerData::ownsItem(ownedEmoji, pack - 1);
}

bool ChatWindowController::phrasePackAvailable(int pack, const std::string& ownedChats) {
    return MyPlayerData::ownsItem(ownedChats, pack);
}

void ChatWindowController::start() {
    if (built_) return;
    built_ = true;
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
        for (int k = 0; k < emojiPerPack; ++k) addEmojiButton(p * emojiPerPack + k);
    }
    const std::string chats = ownedList(false);
    for (int c = 0; c < static_cast<int>(StaticStrings::chatMessagesExtended.size()); ++c) {
        if (!phrasePackAvailable(c, chats)) continue;
        for (const auto& phrase : StaticStrings::chatMessagesExtended[c]) addPhraseButton(phrase);
    }
}

void ChatWindowController::addPhraseButton(const std::string& phrase) {
    if (!gridView) return;
    auto& button = engine().createObject("ChatMessageButton", gridView.get());
    button.transform().scale = {1, 1, 1};
    auto& label = button.createChild("Label");
    label.addComponent<Text>(phrase);
    auto& b = button.addComponent<Button>();
    b.removeAllClickListeners();
    b.addClickListener([this, phrase] { SendMessageEvent(phrase); });
}

void ChatWindowController::addEmojiButton(int index) {
    if (!horizontalEmojiView) return;
    auto& button = engine().createObject("ChatEmojiButton", horizontalEmojiView.get());
    button.transform().scale = {1, 1, 1};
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
        int i = index < 0 ? 0 : (index >= static_cast<int>(emojiSprites.size())
                                     ? static_cast<int>(emojiSprites.size()) - 1
                                     : index);
        picture = emojiSprites[i];
    }
    showBubblePicture(myChatBubble.get(), myChatBubbleText.get(), myChatBubbleImage.get(), picture);
}

}  // namespace ludo
