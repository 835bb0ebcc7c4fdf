// Greys a button's picture while it cannot be pressed (the fee selector's ends, an owned
// pack), and restores it when it can again.
#pragma once

#include "platform/engine/Component.h"

namespace ludo {

class DimWhenDisabled : public Component {
public:
    void update() override;

private:
    bool dimmed_ = false;
};

}  // namespace ludo
