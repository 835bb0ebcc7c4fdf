// Disabled buttons drawn dimmer.
#include "platform/engine/DimWhenDisabled.h"

#include "platform/engine/Button.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"

namespace ludo {

void DimWhenDisabled::update() {
    auto* button = gameObject().getComponent<Button>();
    auto* image = gameObject().getComponent<Image>();
    if (!button || !image) return;
    bool dim = !button->interactable();
    if (dim == dimmed_) return;
    dimmed_ = dim;
    // Only on a change, so other colour changes of the picture (tabs) are kept.
    Color c = image->color();
    float k = dim ? 0.45f : 1.0f / 0.45f;
    image->setColor({c.r * k, c.g * k, c.b * k, c.a});
}

}  // namespace ludo
