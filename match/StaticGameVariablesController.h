// The game scene's table of pictures that other controllers read by index: avatars and the emoji
// picture table with its pack size. Found through the object named "StaticGameVariablesContainer".
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace ludo {

class StaticGameVariablesController : public Component {
public:
    static constexpr const char* ObjectName = "StaticGameVariablesContainer";

    std::vector<std::string> avatars;
    std::vector<std::string> emoji;
    int emojiPerPack = 0;
    int packsCount = 0;
};

}  // namespace ludo
