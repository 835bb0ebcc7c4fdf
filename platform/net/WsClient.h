// One WebSocket connection of a client, run on the client's own io_context (polled per frame,
// never run): resolve, connect, upgrade, then text messages in and out with one write in
// flight and a queue behind it. Owners get onOpen, onMessage and one onClosed.
#pragma once

#include <boost/asio/io_context.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/NetOptions.h"

namespace ludo::net {

struct WsCloseInfo {
    bool byServer = false;      // the server sent a close frame
    int code = 0;               // its close code (1000 normal, 1008 policy, ...)
    std::string reason;
    std::string failure;        // transport error text when not a clean close
};

class WsClient {
public:
    struct Handlers {
        std::function<void()> onOpen;
        std::function<void(const std::string&)> onMessage;
        std::function<void(const WsCloseInfo&)> onClosed;
    };

    WsClient(boost::asio::io_context& ioc, const NetOptions& options, std::string path, Handlers handlers);
    ~WsClient();

    void start();
    // Queued until the upgrade is done; dropped after a close.
    void send(std::string text);
    // Sends a normal close after the queue; onClosed follows.
    void close();
    bool open() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace ludo::net
