// Which nodes are alive. This node renews its heartbeat key (a short expiry) on a thread of its
// own and looks for nodes whose key expired: their members are removed from their rooms (the
// remaining members get the usual departure notices, in the room's order) and their chat users
// go offline. With a 3 s expiry and a 1 s beat a dead node is cleared within about 4 s.
// When the bus cannot be reached the node is told at once (lost) and again when it is back.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "server/bus/RedisClient.h"

namespace ludo::bus {

class NodeLiveness {
public:
    struct Options {
        std::chrono::milliseconds beat{1000};
        std::chrono::milliseconds expiry{3000};
        int offlineStatus = 0;
    };
    // Called on the liveness thread.
    struct Handlers {
        std::function<void()> onLost;
        std::function<void()> onRestored;
        std::function<void(const std::string& node, long long seatsFreed)> onReaped;
        std::function<void()> onBeat;  // after every beat that reached the bus
    };
    NodeLiveness(ConnectionPool& pool, std::string nodeId, Options options, Handlers handlers);
    ~NodeLiveness();  // stops the thread and removes this node's heartbeat key

    // One beat and one look for dead nodes, on the caller's thread; false when the bus failed.
    bool beatOnce();
    bool busReachable() const { return reachable_; }

private:
    void run();

    ConnectionPool& pool_;
    std::string nodeId_;
    Options options_;
    Handlers handlers_;
    std::atomic<bool> reachable_{true};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace ludo::bus
