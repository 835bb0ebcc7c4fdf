// The rooms of the room service kept on the bus: core's SharedRooms over the directory's
// scripts (RoomDirectory). It translates between the service's value types and the bus's JSON,
// and turns a broken bus into the Unavailable refusal (telling the node through onUnavailable),
// so the room service never sees an engine error.
#pragma once

#include <functional>
#include <string>

#include "server/bus/RoomDirectory.h"
#include "server/core/RateLimiter.h"
#include "server/core/SharedRooms.h"

namespace ludo::bus {

class BusRooms final : public core::SharedRooms {
public:
    BusRooms(ConnectionPool& pool, std::string nodeId, std::function<void()> onUnavailable);

    Seated joinOrCreate(const std::string& matchKey, const std::string& user, const std::string& newName,
                        const RoomOptions& options) override;
    Seated create(const std::string& name, const std::string& user, const RoomOptions& options,
                  const std::string& matchKey) override;
    Seated join(const std::string& name, const std::string& user) override;
    std::optional<Listing> find(const std::string& name) override;
    std::optional<Refusal> leave(const std::string& name, int actor) override;
    std::optional<Refusal> publish(const std::string& name, int actor, const std::string& user,
                                   const RealtimeEvent& event) override;
    std::optional<Refusal> setFlags(const std::string& name, int actor, const std::string& user,
                                    std::optional<bool> open, std::optional<bool> visible) override;
    std::optional<Refusal> setProperties(const std::string& name, int actor, const std::string& user,
                                         const RoomProperties& changes) override;
    std::optional<Refusal> notice(const std::string& name, int actor, const std::string& user,
                                  Entry::Kind kind) override;
    std::vector<Entry> entriesAfter(const std::string& name, std::uint64_t seq) override;

    // A message on the node's channel as a room stream entry; nothing for other messages.
    static std::optional<Entry> entryOf(const std::string& text);
    static std::optional<Entry> entryOf(const nlohmann::json& message);

private:
    template <class Fn>
    auto guarded(Fn&& fn, decltype(fn()) whenLost) -> decltype(fn());

    std::function<void()> onUnavailable_;
    core::RateLimiter unpublished_{1.0, 1.0};  // the pipeline thread's own
    RoomDirectory directory_;  // last: its pipeline, which calls back into this, stops first
};

}  // namespace ludo::bus
