// Clip definitions of the login and menu scenes.
#include "menu/MenuAnimations.h"

#include "menu/WindowTransitionController.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace ludo {

namespace {

using P = ClipTrack::Property;

// Registers the shared clips by name in the engine's animation library, where an Animator finds
// them. The clips move scale, alpha or vertical position between two values, and the two hiding
// clips get an end event from hideAtEnd. That event leaves the switching off to the object's
// WindowTransitionController when it has one, and otherwise deactivates the object directly.
void hideAtEnd(AnimationClip& clip) {
    clip.endEvents.push_back([](GameObject& o) {
        if (auto* window = o.getComponent<WindowTransitionController>()) {
            window->DisableGameObject();
        } else {
            o.setActive(false);
        }
    });
}

}  // namespace

void defineMenuAnimations(Engine& engine) {
    AnimationLibrary& clips = engine.animations();
    // "ShowScreen" stands for the whole set, so it must stay among the clips defined below; a
    // second scene on the same engine then returns here.
    if (clips.find("ShowScreen")) return;

    AnimationClip show{"ShowScreen", 0.25f};
    show.tracks = {{P::Scale, 0.85f, 1.0f, Ease::OutBack}, {P::Alpha, 0.0f, 1.0f, Ease::OutQuad}};
    clips.define(std::move(show));

    AnimationClip hide{"HideScreen", 0.2f};
    hide.tracks = {{P::Scale, 1.0f, 0.85f, Ease::InQuad}, {P::Alpha, 1.0f, 0.0f, Ease::InQuad}};
    // The end event has to be attached before the clip is moved into the library.
    hideAtEnd(hide);
    clips.define(std::move(hide));

    AnimationClip effect{"Menu_Effect", 1.0f, true};
    effect.tracks = {{P::Scale, 0.4f, 1.2f, Ease::OutQuad}, {P::Alpha, 1.0f, 0.0f, Ease::InQuad}};
    clips.define(std::move(effect));

    // The invitation dialogs slide down from above the screen and back up.
    AnimationClip invite{"InvitationDialogShow", 0.35f};
    invite.tracks = {{P::PositionY, 900.0f, 0.0f, Ease::OutBack}};
    clips.define(std::move(invite));

    AnimationClip friendRequest{"AddFriendAnimation", 0.35f};
    friendRequest.tracks = {{P::PositionY, 900.0f, 0.0f, Ease::OutBack}};
    clips.define(std::move(friendRequest));

    AnimationClip inviteHide{"InvitationDialogHide", 0.3f};
    inviteHide.tracks = {{P::PositionY, 0.0f, 900.0f, Ease::InQuad}};
    hideAtEnd(inviteHide);
    clips.define(std::move(inviteHide));
}

}  // namespace ludo
