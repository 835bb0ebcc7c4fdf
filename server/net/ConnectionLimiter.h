// Counts open connections per remote address and refuses one more than the limit. A connection
// holds a Slot for as long as it lives; the slot gives its place back when destroyed, whichever
// thread that happens on.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ludo::server {

class ConnectionLimiter : public std::enable_shared_from_this<ConnectionLimiter> {
public:
    explicit ConnectionLimiter(int perAddress) : perAddress_(perAddress) {}

    class Slot {
    public:
        Slot(std::weak_ptr<ConnectionLimiter> owner, std::string address)
            : owner_(std::move(owner)), address_(std::move(address)) {}
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        const std::string& address() const { return address_; }

    private:
        std::weak_ptr<ConnectionLimiter> owner_;
        std::string address_;
    };

    // A slot for one more connection from this address, or null when it already has the limit.
    std::unique_ptr<Slot> acquire(const std::string& address);
    int openFrom(const std::string& address) const;

private:
    void release(const std::string& address);

    int perAddress_;
    mutable std::mutex mutex_;
    std::map<std::string, int> open_;
};

}  // namespace ludo::server
