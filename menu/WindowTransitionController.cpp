// Window entrance and exit animations.
#include "menu/WindowTransitionController.h"

#include "platform/engine/Animator.h"
#include "platform/engine/GameObject.h"

namespace ludo {

// Runs a window's show and hide clips through one animator, added here if the object has none, so
// onEnable and HideScreen have something to play.
void WindowTransitionController::onCreated() {
    Animator* own = gameObject().getComponent<Animator>();
    if (!own) own = &gameObject().addComponent<Animator>();
    animator = Handle<Animator>(own);
}

void WindowTransitionController::onEnable() {
    if (animator) animator->play("ShowScreen");
}

void WindowTransitionController::HideScreen() {
    // A window that is already hidden, itself or through a parent, has nothing to animate out.
    if (!gameObject().activeInHierarchy()) return;
    if (animator) {
        animator->play("HideScreen");
    } else {
        DisableGameObject();
    }
}

void WindowTransitionController::DisableGameObject() { gameObject().setActive(false); }

}  // namespace ludo
