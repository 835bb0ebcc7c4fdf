// Per-room event relay.
#include "server/net/RoomRelay.h"

#include <boost/asio/post.hpp>

#include "server/net/WsSession.h"

namespace ludo::server {

// Keeps a room's membership and forwards its events by posting all work to the room's strand, so
// members_ needs no lock. RelayHub guards its map with a mutex instead and hands out one relay per
// key. Callers acquire a relay, then post one add, which settles the pending count that acquire
// raised. The remove that empties the list asks the hub to drop the relay.
RoomRelay::RoomRelay(Strand strand, RelayHub& hub, std::string key)
    : strand_(std::move(strand)), hub_(hub), key_(std::move(key)) {}

void RoomRelay::add(int actor, std::weak_ptr<WsSession> member) {
    boost::asio::post(strand_, [self = shared_from_this(), actor, member = std::move(member)]() mutable {
        self->members_.emplace_back(actor, std::move(member));
        self->pendingAdds_.fetch_sub(1);
    });
}

void RoomRelay::remove(int actor) {
    boost::asio::post(strand_, [self = shared_from_this(), actor] {
        auto& m = self->members_;
        auto before = m.size();
        std::erase_if(m, [actor](const auto& entry) { return entry.first == actor; });
        // Removing an unknown actor changes nothing, so it does not trigger a release.
        if (m.size() != before && m.empty()) self->hub_.releaseIfEmpty(*self);
    });
}

void RoomRelay::relay(int sender, std::shared_ptr<const std::string> text) {
    boost::asio::post(strand_, [self = shared_from_this(), sender, text = std::move(text)]() mutable {
        const auto& m = self->members_;
        // A sender that is no longer a member (it left just before) is not heard.
        bool member = false;
        for (const auto& entry : m) member = member || entry.first == sender;
        if (!member) return;
        for (const auto& [actor, weak] : m) {
            if (actor == sender) continue;
            // A session already destroyed is skipped; its entry stays until remove.
            if (auto session = weak.lock()) session->send(text);
        }
    });
}

std::shared_ptr<RoomRelay> RelayHub::acquire(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto& slot = rooms_[key];
    if (!slot) slot = std::make_shared<RoomRelay>(Strand(pool_.next().get_executor()), *this, key);
    // Counted under the mutex, so a release cannot slip in between lookup and count.
    slot->pendingAdds_.fetch_add(1);
    return slot;
}

void RelayHub::releaseIfEmpty(RoomRelay& relay) {
    std::lock_guard lock(mutex_);
    // An add counted by acquire but not yet run keeps the relay: its member is on the way.
    if (!relay.members_.empty() || relay.pendingAdds_.load() != 0) return;
    auto it = rooms_.find(relay.key_);
    // Erases only its own entry, never a newer relay under the same key.
    if (it != rooms_.end() && it->second.get() == &relay) rooms_.erase(it);
}

std::size_t RelayHub::size() const {
    std::lock_guard lock(mutex_);
    return rooms_.size();
}

}  // namespace ludo::server
