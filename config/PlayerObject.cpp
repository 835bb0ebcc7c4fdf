// A seat of a match and the loading of its record.
#include "config/PlayerObject.h"

#include "base/Log.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"

namespace ludo {

// The record is requested here and not in the constructor, because weak_from_this only yields a
// usable reference once a shared_ptr owns the object. A bot skips the request, as its constructor
// has already filled data.
std::shared_ptr<PlayerObject> PlayerObject::create(std::string name, std::string id,
                                                   std::string avatar) {
    auto player =
        std::make_shared<PlayerObject>(Token{}, std::move(name), std::move(id), std::move(avatar));
    if (!player->isBot) player->getPlayerDataRequest(player->id);
    return player;
}

PlayerObject::PlayerObject(Token, std::string name_, std::string id_, std::string avatar_)
    : name(std::move(name_)), avatar(std::move(avatar_)), id(std::move(id_)) {
    isActive = true;
    if (isBotId(id)) {
        isBot = true;
        // The false marks a record that is not the local player's, so building it does not publish
        // an avatar or name to the shared state.
        data.emplace(inventBotRecord(), false);
    }
}

// The ranges keep a bot believable: its two win counts add up to at most 498, below the minimum of
// 500 games played.
UserData PlayerObject::inventBotRecord() {
    Random& random = Device::current().engine().random();
    auto entry = [](int value) { return UserDataRecord{std::to_string(value), 0, UserDataVisibility::Public}; };
    UserData record;
    record[std::string(MyPlayerData::GamesPlayedKey)] = entry(random.rangeInclusive(500, 999));
    record[std::string(MyPlayerData::TwoPlayerWinsKey)] = entry(random.rangeInclusive(1, 249));
    record[std::string(MyPlayerData::FourPlayerWinsKey)] = entry(random.rangeInclusive(1, 249));
    // Gives multiples of 100 from 1,000,000 to 4,999,900.
    record[std::string(MyPlayerData::TotalEarningsKey)] =
        entry(random.rangeInclusive(10000, 49999) * 100);
    record[std::string(MyPlayerData::CoinsKey)] = entry(random.rangeInclusive(1, 9999) * 100);
    return record;
}

void PlayerObject::getPlayerDataRequest(const std::string& accountId) {
    log("Get player data request: " + accountId);
    IBackend* backend = Device::current().service<IBackend>();
    if (!backend) {
        log("Data updated error no backend service on this device");
        return;
    }
    std::weak_ptr<PlayerObject> self = weak_from_this();
    // An answer replaces the whole record, while an error leaves data as it was.
    backend->getUserData(
        accountId,
        [self](const UserData& answer) {
            if (auto player = self.lock()) player->data.emplace(answer, false);
        },
        [](const ServiceError& error) { log("Data updated error " + error.message); });
}

}  // namespace ludo
