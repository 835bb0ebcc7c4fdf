// A table button of the table canvas: it carries a table number and an entry fee, checks the
// balance and starts a quick match at that table, or, offline, loads the game scene once.
#pragma once

#include "platform/engine/Component.h"

namespace ludo {

class SelectedTabluButtonClicked : public Component {
public:
    int tableNumber = 0;
    int fee = 0;

    void start() override;
    void startGame();
};

}  // namespace ludo
