// The profile's dice: how often each face came up for the local player, in his last 1000 rolls
// and in all, against the 1/6 of a fair die, with a verdict in plain words; and his last checked
// matches, each opening the verify view. The counts are the service's, read with his record.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "protocol/DiceDraw.h"

namespace ludo {

class Button;
class DiceVerifyWindow;
class GameObject;
class Text;

class DiceStatsWindow : public Component {
public:
    Handle<GameObject> Window;
    Handle<Text> Stats;
    std::vector<Handle<Button>> matchButtons;  // newest first
    Handle<DiceVerifyWindow> verifyWindow;

    // Shows what the loaded record holds at once, then asks the backend for the latest.
    void open();
    // Fills the window from the record's values ("" where a key is missing).
    void fill(const std::string& rollStats, const std::string& keptMatches);
    void openMatch(std::size_t newestFirst);

private:
    std::vector<dice::DrawRecord> matches_;
};

// Builds the window (hidden) under parent; the caller sets verifyWindow, built after it so that it
// shows above.
DiceStatsWindow& buildDiceStatsWindow(GameObject& parent);

}  // namespace ludo
