// The friend-invitation reward text.
#include "menu/InviteRewardTextScript.h"

#include <string>

#include "config/StaticStrings.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"

namespace ludo {

// Writes the caption once at start from the configured coin amount; an object without a Text
// component is left as it is.
void InviteRewardTextScript::start() {
    if (auto* text = gameObject().getComponent<Text>())
        text->setText("Earn " + std::to_string(StaticStrings::rewardCoinsForFriendInvite) + " coins");
}

}  // namespace ludo
