// The shop's tab bar: the selected tab takes the normal colour, the others a dark blue.
#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"

namespace ludo {

class Image;

class ChangeStoreTabsColor : public Component {
public:
    std::vector<Handle<Image>> tabs;
    Color normalColor{1, 1, 1, 1};
    Color otherColor{0, 0.2f, 120.0f / 255.0f, 1};

    void start() override;
    void SetSelectectedTab(int index);
};

}  // namespace ludo
