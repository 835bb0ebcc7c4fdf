// Turns its object steadily while shown: the matchmaking screen's waiting indicator, which
// would look frozen as a still ring.
#pragma once

#include "platform/engine/Component.h"

namespace ludo {

class WaitSpinner : public Component {
public:
    float degreesPerSecond = -270;  // clockwise on screen

    void update() override;
};

}  // namespace ludo
