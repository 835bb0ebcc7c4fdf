// The in-match chat window: phrase buttons (free phrases and owned phrase packs) and emoji
// buttons (the free pack and owned packs), built once when the window starts from the local
// record as it stands then. A pick shows at once in the local bubble and goes to the others.
// Buttons are placed in paged grids; the page buttons show only when a list needs more pages.
#pragma once

#include <string>
#include <vector>

#include "match/GridPages.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Animator;
class Button;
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
    // Where the phrase and emoji buttons go in their views, and the page turners of each.
    GridPages phraseGrid{{600, 400}, 3, 6, 10};
    GridPages emojiGrid{{600, 150}, 8, 2, 10};
    Handle<Button> phrasesPrevious, phrasesNext, emojiPrevious, emojiNext;

    void start() override;

    void SendMessageEvent(const std::string& text);
    void SendMessageEventEmoji(int index);

    // Whether emoji pack p / phrase pack c is available with the given owned lists.
    static bool emojiPackAvailable(int pack, const std::string& ownedEmoji);
    static bool phrasePackAvailable(int pack, const std::string& ownedChats);

    // The chat button label, for the match controller's open/close.
    void setButtonLabel(const std::string& label);

    // Shows one page of a list (wrapping around at either end).
    void showPhrasePage(int page);
    void showEmojiPage(int page);
    int phrasePage() const { return phrasePage_; }
    int emojiPage() const { return emojiPage_; }

private:
    void addPhraseButton(const std::string& phrase);
    void addEmojiButton(int index);
    void closeWindow();
    void showPage(GameObject* view, const GridPages& grid, int& current, int page, Button* previous, Button* next);
    bool built_ = false;
    int phrasePage_ = 0;
    int emojiPage_ = 0;
};

// Shows a phrase (text part) or an emoji (picture part) in a bubble and plays its animation.
void showBubbleText(GameObject* bubble, GameObject* textPart, GameObject* picturePart,
                    const std::string& text);
void showBubblePicture(GameObject* bubble, GameObject* textPart, GameObject* picturePart,
                       const std::string& picture);

}  // namespace ludo
