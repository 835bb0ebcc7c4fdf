// The text of the reward for inviting a friend: "Earn <coins> coins".
#pragma once

#include "platform/engine/Component.h"

namespace ludo {

class InviteRewardTextScript : public Component {
public:
    void start() override;
};

}  // namespace ludo
