// The window that checks a match's dice.
#include "match/DiceVerifyWindow.h"

#include "match/DiceReport.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/Text.h"

namespace ludo {

// Shows the outcome of checking a draw record in a dialog. buildDiceVerifyWindow creates the panel
// hidden and hands its texts to the component; showRecord then fills them from report::verifyView
// and opens the window, and hide closes it. The parts are held by handles tested before use, so a
// missing one is skipped.
void DiceVerifyWindow::showRecord(const dice::DrawRecord& record,
                                  const std::function<std::string(const std::string&)>& nameOf) {
    auto view = report::verifyView(record, nameOf);
    if (Verdict) {
        Verdict->setText(view.verdict);
        // Greenish is kept for a record that verified; an offline match gets the reddish tone too,
        // though nothing in it failed.
        Verdict->setColor(view.ok ? Color{0.55f, 0.95f, 0.6f, 1} : Color{1, 0.6f, 0.5f, 1});
    }
    if (Body) {
        std::string body;
        for (const auto& l : view.perPlayer) body += l + "\n";
        if (!view.seeds.empty()) body += "\nSeeds (anyone can recompute every roll from them):\n";
        for (const auto& l : view.seeds) body += l + "\n";
        Body->setText(body);
    }
    if (Window) Window->setActive(true);
}

void DiceVerifyWindow::hide() {
    if (Window) Window->setActive(false);
}

bool DiceVerifyWindow::shown() const { return Window && Window->activeSelf(); }

DiceVerifyWindow& buildDiceVerifyWindow(GameObject& parent, const layout::ButtonLook& look) {
    using namespace layout;
    // The dialog panel of every scene: a dark panel with light text, whichever scene opens it.
    auto& window = dialog(parent, "DiceVerifyWindow", "CHECKED DICE", {660, 1120});
    auto& panel = *window.findChild("Panel");
    auto& c = window.addComponent<DiceVerifyWindow>();
    c.Verdict = Handle<Text>(&label(panel, "Verdict", "", {0, 420}, 28, kWhite, {600, 90}));
    auto& body = label(panel, "Body", "", {0, -40}, 18, Color{0.82f, 0.87f, 1, 1}, {600, 800});
    body.setAlign(TextAlign::Left);
    c.Body = Handle<Text>(&body);
    Handle<DiceVerifyWindow> self(&c);
    // The listener holds a handle, not the reference, so a click after the component is gone does
    // nothing.
    button(panel, "CloseButton", "CLOSE", {0, -490}, {240, 70}, "button_green", [self] { if (self) self->hide(); }, look);
    // Hidden last, once the panel is filled; showRecord makes it active again.
    window.setActive(false);
    c.Window = window.handle();
    return c;
}

}  // namespace ludo
