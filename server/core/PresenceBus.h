// What the chat service shares with the other nodes of a deployment, when there are any:
// the status others see for accounts connected here, the status of accounts connected
// elsewhere, and private messages for accounts connected elsewhere. Without one (a single
// node) the chat service keeps everything in its own memory. Implementations may block for a
// round trip to the shared engine; a failure of the engine is reported by throwing.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "protocol/ChatMessages.h"

namespace ludo::core {

class PresenceBus {
public:
    struct Shown {
        int status = 0;
        std::string message;
    };
    virtual ~PresenceBus() = default;

    // The status others may see (never Invisible) of an account connected to this node.
    virtual void announce(const std::string& account, int shownStatus, const std::string& message) = 0;
    // Its last connection here went: offline, unless it is connected to another node by now.
    virtual void gone(const std::string& account) = 0;
    // Accounts of the list that are online on some node.
    virtual std::map<std::string, Shown> lookup(const std::vector<std::string>& accounts) = 0;
    // Hands the message to the node the target is connected to; false when he is on none.
    virtual bool deliver(const std::string& target, const chat::PrivateMessage& message) = 0;
};

}  // namespace ludo::core
