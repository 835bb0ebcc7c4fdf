// The menu's staggered sparkles.
#include "menu/MenuEffect.h"

#include "platform/engine/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"

namespace ludo {

// Hides the picture first, so that it does not stand still on screen during the random wait, then
// schedules startEffect to show and animate it.
void MenuEffect::start() {
    if (auto* image = gameObject().getComponent<Image>()) image->setEnabled(false);
    float delay = engine().random().rangeFloat(0.0f, 1.0f);
    schedule("start", delay, [this] { startEffect(); });
}

void MenuEffect::startEffect() {
    if (auto* image = gameObject().getComponent<Image>()) image->setEnabled(true);
    Animator* animator = gameObject().getComponent<Animator>();
    if (!animator) animator = &gameObject().addComponent<Animator>();
    // The clip lasts 1 s at normal speed, so these factors stretch it to between about 3.3 and 10
    // s.
    animator->setSpeed(engine().random().rangeFloat(0.1f, 0.3f));
    animator->play("Menu_Effect");
}

}  // namespace ludo
