// The node's ear on the bus: one connection on a dedicated thread, subscribed to the node's own
// channel (room stream entries of rooms with members here, private messages to users here)
// and to the presence channel. Messages are handed over in the order they arrived. A lost
// connection is reported and retried; entries missed meanwhile are read back from the rooms'
// logs by the owner (RoomDirectory::entriesAfter).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "server/bus/RedisClient.h"

namespace ludo::bus {

class BusSubscriber {
public:
    struct Handlers {
        std::function<void(const std::string& text)> onNodeMessage;
        std::function<void(const std::string& text)> onPresence;
        std::function<void()> onSubscribed;  // first time and after every reconnect
        std::function<void()> onLost;
    };
    BusSubscriber(BusAddress address, std::string nodeId, Handlers handlers);
    ~BusSubscriber();

    static std::string nodeChannel(const std::string& nodeId) { return "ludo:node:" + nodeId; }
    static constexpr const char* kPresenceChannel = "ludo:presence";

private:
    void run();

    BusAddress address_;
    std::string nodeId_;
    Handlers handlers_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace ludo::bus
