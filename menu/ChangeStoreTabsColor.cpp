// Tab colours of the shop.
#include "menu/ChangeStoreTabsColor.h"

#include "platform/engine/Image.h"

namespace ludo {

// Takes the third tab's colour as the normal one before selecting that tab, because selecting
// repaints the whole row and would overwrite it.
void ChangeStoreTabsColor::start() {
    if (tabs.size() > 2 && tabs[2]) normalColor = tabs[2]->color();
    SetSelectectedTab(2);
}

void ChangeStoreTabsColor::SetSelectectedTab(int index) {
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i]) tabs[i]->setColor(static_cast<int>(i) == index ? normalColor : otherColor);
}

}  // namespace ludo
