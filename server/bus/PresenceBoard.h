// Chat presence shared by every node: each online user's status and message and the node
// that holds his chat connection, status changes announced to all nodes (each tells the
// followers it holds), and private messages delivered to the user's node.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/bus/RedisClient.h"

namespace ludo::bus {

struct PresenceStatus {
    int status = 0;
    std::string message;
};

// What a node hears on the presence channel.
struct PresenceChange {
    std::string user;
    std::string node;  // where the change happened
    int status = 0;
    std::string message;
};
std::optional<PresenceChange> parsePresenceChange(const std::string& text);

class PresenceBoard {
public:
    PresenceBoard(ConnectionPool& pool, std::string nodeId, int offlineStatus);

    void setStatus(const std::string& user, int status, const std::string& message);
    // Only when this node still holds the user (he may have reconnected elsewhere).
    void goOffline(const std::string& user);
    // Users not online are left out.
    std::map<std::string, PresenceStatus> statuses(const std::vector<std::string>& users);
    // False when the user is online on no node. The text reaches that node's channel as is.
    bool sendPrivate(const std::string& user, const std::string& deliveryText);

private:
    ConnectionPool& pool_;
    std::string nodeId_;
    int offlineStatus_;
};

}  // namespace ludo::bus
