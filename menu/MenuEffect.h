// A sparkle of the menu: its picture stays off for a random moment (0 to 1 s), then "Menu_Effect"
// runs at a random speed (0.1 to 0.3), so several effects never pulse together.
#pragma once

#include "platform/engine/Component.h"

namespace ludo {

class MenuEffect : public Component {
public:
    void start() override;
    // The scheduled beginning of the effect (the product calls it start as well).
    void startEffect();
};

}  // namespace ludo
