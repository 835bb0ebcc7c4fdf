// The shared record of a device.
#include "config/GameManager.h"

#include "platform/engine/Device.h"

namespace ludo {

GameManager& GameManager::Instance() { return Device::current().single<GameManager>(); }

void GameManager::resetAllData() {
    gameSceneStarted = false;
    readyPlayersCount = 1;
    readyActorNumbers.clear();
    opponentsIDs = emptySlots();
    opponentsAvatars = emptySlots();
    opponentsNames = emptySlots();
    currentPlayersCount = 0;
    offlineMode = false;
}

}  // namespace ludo
