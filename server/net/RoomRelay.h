// The event relay of one room on its own strand: the members' sessions by actor number, and
// every event forwarded to every member but its sender, in the order the room's strand saw
// them. Membership follows the room service: the service's messages to a connection (joined,
// left, someone left, disconnected) post add and remove here in the service's own order, so
// an event raised after a join reaches the newcomer, and one raised after a departure does not
// come from the departed. The sender's actor number is stamped by its session, never read from
// the client. The hub finds a room's relay by realm and room name and forgets it once empty.
#pragma once

#include <boost/asio/io_context.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/net/IoPool.h"
#include "server/net/Socket.h"

namespace ludo::server {

class WsSession;
class RelayHub;

class RoomRelay : public std::enable_shared_from_this<RoomRelay> {
public:
    RoomRelay(Strand strand, RelayHub& hub, std::string key);

    // Each posts onto the room's strand; safe from any thread.
    void add(int actor, std::weak_ptr<WsSession> member);
    void remove(int actor);
    // text is the complete "ev" message, sender already stamped.
    void relay(int sender, std::shared_ptr<const std::string> text);

private:
    friend class RelayHub;
    Strand strand_;
    RelayHub& hub_;
    std::string key_;
    std::atomic<int> pendingAdds_{0};
    std::vector<std::pair<int, std::weak_ptr<WsSession>>> members_;  // strand only
};

class RelayHub {
public:
    explicit RelayHub(IoPool& pool) : pool_(pool) {}

    // The relay of a room, made when missing; counts one add that the caller will post.
    std::shared_ptr<RoomRelay> acquire(const std::string& key);
    std::size_t size() const;

private:
    friend class RoomRelay;
    void releaseIfEmpty(RoomRelay& relay);  // on the relay's strand

    IoPool& pool_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<RoomRelay>> rooms_;
};

}  // namespace ludo::server
