// The open WebSocket sessions, so that a shutdown can tell each of them before the server
// goes. Broadcasts work from a snapshot of weak pointers taken under the lock, so a session
// closing meanwhile is simply skipped.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace ludo::server {

class WsSession;

class SessionRegistry {
public:
    void add(const std::shared_ptr<WsSession>& session);
    void remove(const WsSession* session);
    std::vector<std::weak_ptr<WsSession>> snapshot() const;
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::map<const WsSession*, std::weak_ptr<WsSession>> sessions_;
};

}  // namespace ludo::server
