// A node's link to the shared bus (--bus redis://...): its heartbeat and the clearing of dead
// nodes, chat presence and private messages across nodes (the chat service's PresenceBus),
// and the node's subscription. When the bus is lost the node is told (onLost) so it can close
// its realtime and chat connections and refuse new ones until the bus is back; backend routes
// need only the store and go on. The room service's rooms live on the bus (BusRooms) and the
// entries of rooms with members here come back through the node's subscription.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "server/bus/BusRooms.h"
#include "server/bus/BusSubscriber.h"
#include "server/bus/NodeLiveness.h"
#include "server/bus/PresenceBoard.h"
#include "server/bus/RedisClient.h"
#include "server/core/PresenceBus.h"

namespace ludo::core {
class ChatService;
class RoomService;
}

namespace ludo::server {

class BusBridge final : public core::PresenceBus {
public:
    // Throws bus::BusError when the bus cannot be reached at start.
    BusBridge(const bus::BusAddress& address, std::string nodeId, core::ChatService& chat, core::RoomService& rooms,
              std::function<void()> onLost, std::function<void()> onRestored);
    ~BusBridge() override;

    bool usable() const { return usable_; }
    const std::string& nodeId() const { return nodeId_; }
    core::SharedRooms& sharedRooms() { return *rooms_; }

    void announce(const std::string& account, int shownStatus, const std::string& message) override;
    void gone(const std::string& account) override;
    std::map<std::string, Shown> lookup(const std::vector<std::string>& accounts) override;
    bool deliver(const std::string& target, const chat::PrivateMessage& message) override;

private:
    void onNodeMessage(const std::string& text);
    void onPresence(const std::string& text);
    void lost();
    void maybeRestored();

    std::string nodeId_;
    core::ChatService& chat_;
    core::RoomService& roomService_;
    std::function<void()> onLost_;
    std::function<void()> onRestored_;
    std::atomic<bool> usable_{true};
    std::atomic<bool> subscribed_{false};
    bus::ConnectionPool pool_;
    bus::PresenceBoard presence_;
    std::unique_ptr<bus::BusRooms> rooms_;
    std::unique_ptr<bus::BusSubscriber> subscriber_;
    std::unique_ptr<bus::NodeLiveness> liveness_;
};

}  // namespace ludo::server
