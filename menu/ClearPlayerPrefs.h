// A button action that empties the device's preference store.
#pragma once

#include "platform/engine/Component.h"

namespace ludo {

class ClearPlayerPrefs : public Component {
public:
    void clear();
};

}  // namespace ludo
