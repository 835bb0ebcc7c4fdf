// Per-address and total connection counting.
#include "server/net/ConnectionLimiter.h"

namespace ludo::server {

// Admits connections by counting them under one mutex, per address and in total, and takes each
// back when its slot is destroyed; the weak owner lets a slot outlive the limiter.
ConnectionLimiter::Slot::~Slot() {
    if (auto owner = owner_.lock()) owner->release(address_);
}

ConnectionLimiter::Admission ConnectionLimiter::acquire(const std::string& address) {
    std::lock_guard lock(mutex_);
    // Both limits are checked before either count changes, so a refusal leaves nothing to undo.
    if (openTotal_ >= total_) return {nullptr, Refusal::Total};
    auto it = open_.find(address);
    if (it != open_.end() && it->second >= perAddress_) return {nullptr, Refusal::Address};
    ++open_[address];
    ++openTotal_;
    return {std::make_unique<Slot>(weak_from_this(), address), Refusal::None};
}

int ConnectionLimiter::openFrom(const std::string& address) const {
    std::lock_guard lock(mutex_);
    auto it = open_.find(address);
    return it == open_.end() ? 0 : it->second;
}

int ConnectionLimiter::open() const {
    std::lock_guard lock(mutex_);
    return openTotal_;
}

void ConnectionLimiter::release(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(address);
    if (it == open_.end()) return;
    --openTotal_;
    // Dropping an entry at zero keeps the map to addresses with open connections.
    if (--it->second <= 0) open_.erase(it);
}

}  // namespace ludo::server
