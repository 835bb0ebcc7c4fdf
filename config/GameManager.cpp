// The shared record of a device.
#include "config/GameManager.h"

#include "platform/engine/Device.h"

namespace ludo {

std::shared_ptr<PlayerObject> GameManager::playerAt(int index) const {
    // With an empty list even index 0 gives null, so callers must check the result.
    if (index < 0 || index >= static_cast<int>(playerObjects.size())) return nullptr;
    return playerObjects[static_cast<std::size_t>(index)];
}

void GameManager::resetAllData() {
    gameSceneStarted = false;
    readyPlayersCount = 1;
    readyActorNumbers.clear();
    // Each list becomes three empty strings, not an empty vector, so slots 0 to 2 stay indexable
    // after a reset.
    opponentsIDs = emptySlots();
    opponentsAvatars = emptySlots();
    opponentsNames = emptySlots();
    currentPlayersCount = 0;
    offlineMode = false;
}

}  // namespace ludo
