// Counts open connections per remote address and in all, and refuses one more than either
// limit. A connection holds a Slot for as long as it lives; the slot gives its place back when
// destroyed, whichever thread that happens on.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ludo::server {

class ConnectionLimiter : public std::enable_shared_from_this<ConnectionLimiter> {
public:
    ConnectionLimiter(int perAddress, int total) : perAddress_(perAddress), total_(total) {}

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

    enum class Refusal { None, Address, Total };
    struct Admission {
        std::unique_ptr<Slot> slot;  // null when refused
        Refusal refusal = Refusal::None;
    };

    // A slot for one more connection from this address, or the limit that refuses it.
    Admission acquire(const std::string& address);
    int openFrom(const std::string& address) const;
    int open() const;

private:
    void release(const std::string& address);

    int perAddress_;
    int total_;
    mutable std::mutex mutex_;
    std::map<std::string, int> open_;
    int openTotal_ = 0;
};

}  // namespace ludo::server
