// Small lookups shared by the pawn's source files: the player of an index, whether the current
// player is a bot, showing or hiding an optional object.
#pragma once

#include <memory>

#include "config/GameManager.h"
#include "platform/engine/GameObject.h"

namespace ludo::pawn_support {

inline std::shared_ptr<PlayerObject> playerOf(int playerIndex) {
    auto& gm = GameManager::Instance();
    if (playerIndex < 0 || playerIndex >= static_cast<int>(gm.playerObjects.size())) return nullptr;
    return gm.playerObjects[static_cast<std::size_t>(playerIndex)];
}

inline bool currentPlayerIsBot() {
    auto& cur = GameManager::Instance().currentPlayer;
    return cur && cur->isBot;
}

inline void setShown(const Handle<GameObject>& object, bool on) {
    if (object) object->setActive(on);
}

}  // namespace ludo::pawn_support
