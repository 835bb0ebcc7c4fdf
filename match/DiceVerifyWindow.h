// The window that checks a match's dice: the verdict ("All 187 rolls check out", or why not),
// each player's rolls, and the seeds and their hashes for anyone to recompute. Opened from the
// finish window and from the profile's kept matches.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/LayoutKit.h"
#include "protocol/DiceDraw.h"

namespace ludo {

class GameObject;
class Text;

class DiceVerifyWindow : public Component {
public:
    Handle<GameObject> Window;
    Handle<Text> Verdict;
    Handle<Text> Body;

    // nameOf: the name shown for a seat's account id (the id itself when empty).
    void showRecord(const dice::DrawRecord& record, const std::function<std::string(const std::string&)>& nameOf = {});
    void hide();
    bool shown() const;
};

// Builds the window (hidden) under parent; its buttons take the scene's look.
DiceVerifyWindow& buildDiceVerifyWindow(GameObject& parent, const layout::ButtonLook& look);

}  // namespace ludo
