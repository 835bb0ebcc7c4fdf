// The subscription thread.
#include "server/bus/BusSubscriber.h"

namespace ludo::bus {

// The constructor starts a thread that keeps one subscribed connection, and every handler is
// called on that thread. Each pass of the outer loop in run() connects, subscribes to both
// channels, reports onSubscribed and then hands out messages until a BusError ends the pass. The
// thread starts in the constructor's body, so a handler may fire before the constructor has
// returned.
BusSubscriber::BusSubscriber(BusAddress address, std::string nodeId, Handlers handlers)
    : address_(std::move(address)), nodeId_(std::move(nodeId)), handlers_(std::move(handlers)) {
    thread_ = std::thread([this] { run(); });
}

BusSubscriber::~BusSubscriber() {
    // Nothing wakes the thread; it sees the flag when its current wait ends. The join also waits
    // for a running handler, so a handler must not destroy this object.
    stopping_ = true;
    thread_.join();
}

void BusSubscriber::run() {
    using namespace std::chrono_literals;
    const auto wait = 200ms;  // how quickly a stop is noticed
    while (!stopping_) {
        try {
            Connection connection(address_, 2000ms);
            auto first = connection.command({"SUBSCRIBE", nodeChannel(nodeId_), kPresenceChannel});
            if (first.isError()) throw BusError(first.text);
            // The answer above confirms the first channel; the second confirmation follows.
            while (!stopping_) {
                auto confirm = connection.nextPushed(wait);
                if (confirm) break;
            }
            if (handlers_.onSubscribed) handlers_.onSubscribed();
            while (!stopping_) {
                auto message = connection.nextPushed(wait);
                // Empty after a quiet wait, but also when only part of a message has arrived.
                if (!message) continue;
                // ["message", channel, text]
                if (message->elements.size() != 3 || message->elements[0].text != "message") continue;
                const auto& channel = message->elements[1].text;
                const auto& text = message->elements[2].text;
                if (channel == kPresenceChannel) {
                    if (handlers_.onPresence) handlers_.onPresence(text);
                } else if (handlers_.onNodeMessage) {
                    handlers_.onNodeMessage(text);
                }
            }
        } catch (const BusError&) {
            // A failed connect lands here too, so onLost can come several times with no
            // onSubscribed between.
            if (handlers_.onLost) handlers_.onLost();
            // Half a second between attempts, cut into 100 ms steps so that a stop is not held up.
            for (int i = 0; i < 5 && !stopping_; ++i) std::this_thread::sleep_for(100ms);
        }
    }
}

}  // namespace ludo::bus
