// The in-match chat window: phrase buttons (free phrases and owned phrase packs) and emoji
// buttons (the free pack and owned packs), built once when the window starts from the local
// record as it stands then. A pick shows at once in the local bubble and goes to the others.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Animator;
class GameGUIController;
class GameObject;
class Image;
class Text;

class ChatWindowController : public Component {
public:
    Handle<GameObject> gridView;
    Handle<GameObject> horizontalEmojiView;
    Handle<GameObject> ChatButton;  // its Text (on itself or a child) reads "CHAT" or "X"
    Handle<GameObject> chatWindow;
    Handle<GameObject> myChatBubble;
    Handle<GameObject> myChatBubbleText;
    Handle<GameObject> myChatBubbleImage;
    Handle<GameGUIController> gameGui;
    std::vector<std::string> emojiSprites;
    int emojiPerPack = 0;
    int packsCount = 0;

    void start() override;

    void SendMessageEvent(const std::string& text);
    void SendMessageEventEmoji(int index);

    // Whether emoji pack p / phrase pack c is available with the given owned lists.
    static bool emojiPackAvailable(int pack, const std::string& ownedEmoji);
    static bool phrasePackAvailable(int pack, const std::string& ownedChats);

    // The chat button label, for the match controller's open/close.
    void setButtonLabel(const std::string& label);

private:
    void addPhraseButton(const std::string& phrase);
    void addEmojiButton(int index);
    void closeWindow();
    bool built_ = false;
};

// Shows a phrase (text part) or an emoji (picture part) in a bubble and plays its animation.
void showBubbleText(GameObject* bubble, GameObject* textPart, GameObject* picturePart,
                    const std::string& text);
void showBubblePicture(GameObject* bubble, GameObject* textPart, GameObject* picturePart,
                       const std::string& picture);

}  // namespace ludo
