// One toggle on at a time.
#include "menu/RadioGroup.h"

#include "platform/engine/Toggle.h"

namespace ludo {

void RadioGroup::update() {
    const int n = static_cast<int>(toggles.size());
    auto at = [this](int i) { return toggles[static_cast<std::size_t>(i)].get(); };
    // A newly switched-on toggle wins over the one that was on before.
    int chosen = -1;
    for (int i = 0; i < n; ++i)
        if (at(i) && at(i)->isOn() && i != on_) chosen = i;
    if (chosen < 0 && on_ >= 0 && on_ < n && at(on_)) {
        // A tap on the chosen toggle turned it off: it stays chosen.
        if (!at(on_)->isOn()) at(on_)->setIsOnWithoutNotify(true);
        return;
    }
    if (chosen < 0) return;
    on_ = chosen;
    for (int i = 0; i < n; ++i)
        if (at(i) && i != on_ && at(i)->isOn()) at(i)->setIsOnWithoutNotify(false);
}

}  // namespace ludo
