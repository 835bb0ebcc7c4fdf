// A coin counter that follows the balance on its own: every 0.2 s it shows the balance when it
// changed, digits grouped by three with a blank ("15 000").
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Text;

class UpdateCoinsFrameValue : public Component {
public:
    int currentValue = -1;
    Handle<Text> text;

    void start() override;
    void CheckAndUpdateValue();

    // 1500 -> "1 500", 7 -> "7", 0 -> "0".
    static std::string grouped(long long value);
};

}  // namespace ludo
