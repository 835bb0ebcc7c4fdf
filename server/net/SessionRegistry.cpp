// Registry of open WebSocket sessions.
#include "server/net/SessionRegistry.h"

namespace ludo::server {

// Keyed by address and held weakly, so the registry does not keep a session alive; adding one
// twice leaves one entry.
void SessionRegistry::add(const std::shared_ptr<WsSession>& session) {
    std::lock_guard lock(mutex_);
    sessions_[session.get()] = session;
}

// Only the address is compared, never followed; a session that is not registered is ignored.
void SessionRegistry::remove(const WsSession* session) {
    std::lock_guard lock(mutex_);
    sessions_.erase(session);
}

std::vector<std::weak_ptr<WsSession>> SessionRegistry::snapshot() const {
    std::lock_guard lock(mutex_);
    std::vector<std::weak_ptr<WsSession>> out;
    out.reserve(sessions_.size());
    for (const auto& [_, weak] : sessions_) out.push_back(weak);
    return out;
}

std::size_t SessionRegistry::size() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

}  // namespace ludo::server
