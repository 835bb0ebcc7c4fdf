// Per-address connection counting.
#include "server/net/ConnectionLimiter.h"

namespace ludo::server {

ConnectionLimiter::Slot::~Slot() {
    if (auto owner = owner_.lock()) owner->release(address_);
}

std::unique_ptr<ConnectionLimiter::Slot> ConnectionLimiter::acquire(const std::string& address) {
    std::lock_guard lock(mutex_);
    int& count = open_[address];
    if (count >= perAddress_) return nullptr;
    ++count;
    return std::make_unique<Slot>(weak_from_this(), address);
}

int ConnectionLimiter::openFrom(const std::string& address) const {
    std::lock_guard lock(mutex_);
    auto it = open_.find(address);
    return it == open_.end() ? 0 : it->second;
}

void ConnectionLimiter::release(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(address);
    if (it == open_.end()) return;
    if (--it->second <= 0) open_.erase(it);
}

}  // namespace ludo::server
