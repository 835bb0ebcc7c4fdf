// Keeps exactly one of a set of toggles on: turning one on turns the one that was on off. It
// watches the toggles each frame rather than listening, because the screens that own the toggles
// remove every listener of theirs when they hide.
#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Toggle;

class RadioGroup : public Component {
public:
    std::vector<Handle<Toggle>> toggles;

    void update() override;

private:
    int on_ = -1;
};

}  // namespace ludo
