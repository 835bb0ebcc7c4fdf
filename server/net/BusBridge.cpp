// The node's side of the bus.
#include "server/net/BusBridge.h"

#include <nlohmann/json.hpp>

#include "base/Log.h"
#include "protocol/ChatTypes.h"
#include "server/core/ChatService.h"
#include "server/core/RoomService.h"

namespace ludo::server {

using namespace std::chrono_literals;

// The pool and presence come first because everything later works through them. The subscriber and
// the liveness beat are made last, since their handlers capture this and use the other members. A
// bus that does not answer makes the constructor throw, so no bridge exists without a first
// contact.
BusBridge::BusBridge(const bus::BusAddress& address, std::string nodeId, core::ChatService& chat,
                     core::RoomService& rooms, std::function<void()> onLost, std::function<void()> onRestored)
    : nodeId_(std::move(nodeId)),
      chat_(chat),
      roomService_(rooms),
      onLost_(std::move(onLost)),
      onRestored_(std::move(onRestored)),
      pool_(address, 8, 2000ms),
      presence_(pool_, nodeId_, ChatUserStatus::Offline) {
    auto ping = pool_.command({"PING"});  // fails the start, loudly, when the bus is not there
    if (ping.isError()) throw bus::BusError("the bus refused PING: " + ping.text);
    // A failed room step is not reported from here: the caller holds the room service's lock,
    // and the beat (within a second) and the subscription find a lost bus on their own threads.
    rooms_ = std::make_unique<bus::BusRooms>(pool_, nodeId_, nullptr);
    subscriber_ = std::make_unique<bus::BusSubscriber>(
        address, nodeId_,
        bus::BusSubscriber::Handlers{[this](const std::string& t) { onNodeMessage(t); },
                                     [this](const std::string& t) { onPresence(t); },
                                     [this] { subscribed_ = true; },
                                     [this] {
                                         // Cleared before lost() runs: otherwise a beat that
                                         // succeeds in between could find subscribed_ still set
                                         // and declare the bus usable again.
                                         subscribed_ = false;
                                         lost();
                                     }});
    liveness_ = std::make_unique<bus::NodeLiveness>(
        pool_, nodeId_, bus::NodeLiveness::Options{1000ms, 3000ms, ChatUserStatus::Offline},
        bus::NodeLiveness::Handlers{[this] { lost(); }, nullptr,
                                    [](const std::string& node, long long freed) {
                                        log("Node " + node + " stopped beating: " + std::to_string(freed) +
                                            " seats freed");
                                    },
                                    [this] { maybeRestored(); }});
}

BusBridge::~BusBridge() {
    // The two objects whose handlers point back here go first, while the pool, the presence and
    // the callbacks they use still exist.
    liveness_.reset();
    subscriber_.reset();
}

// Usable again once a beat went through and the subscription is back: before that, what other
// nodes publish for us would be missed.
void BusBridge::maybeRestored() {
    if (usable_ || !subscribed_) return;
    // Of several threads that get this far, only the one that flips the flag goes on, so
    // onRestored_ runs once per recovery.
    if (!usable_.exchange(true)) {
        log("Bus reachable again: realtime and chat accept connections");
        if (onRestored_) onRestored_();
    }
}

void BusBridge::lost() {
    // The beat, the subscription and any failed presence call can all report the same outage. The
    // first one flips the flag and closes the connections; the rest return here until
    // maybeRestored sets it again.
    if (!usable_.exchange(false)) return;
    log("Bus lost: realtime and chat connections closed, new ones refused until it is back");
    if (onLost_) onLost_();
}

// A bus failure is logged and handled here, not thrown to the caller. If it is the first sign of
// the loss, onLost_ runs on the calling thread, before this returns. The same goes for gone,
// lookup and deliver.
void BusBridge::announce(const std::string& account, int shownStatus, const std::string& message) {
    try {
        presence_.setStatus(account, shownStatus, message);
    } catch (const bus::BusError& e) {
        log(std::string("Bus: status not shared: ") + e.what());
        lost();
    }
}

void BusBridge::gone(const std::string& account) {
    try {
        presence_.goOffline(account);
    } catch (const bus::BusError& e) {
        log(std::string("Bus: departure not shared: ") + e.what());
        lost();
    }
}

std::map<std::string, core::PresenceBus::Shown> BusBridge::lookup(const std::vector<std::string>& accounts) {
    std::map<std::string, Shown> out;
    try {
        // Accounts the bus gives no status for are absent from the map, and when the read fails
        // the map is empty. Callers must treat absence as "not known".
        for (const auto& [account, s] : presence_.statuses(accounts)) out[account] = Shown{s.status, s.message};
    } catch (const bus::BusError& e) {
        log(std::string("Bus: statuses not read: ") + e.what());
        lost();
    }
    return out;
}

bool BusBridge::deliver(const std::string& target, const chat::PrivateMessage& message) {
    // These keys are the ones onNodeMessage reads on the receiving node, so both places have to
    // change together.
    nlohmann::json j{{"kind", "private"},
                     {"target", target},
                     {"sender", message.sender},
                     {"message", message.message},
                     {"channel", message.channelName}};
    try {
        return presence_.sendPrivate(target, j.dump());
    } catch (const bus::BusError& e) {
        log(std::string("Bus: private message not delivered: ") + e.what());
        lost();
        return false;
    }
}

void BusBridge::onNodeMessage(const std::string& text) {
    // Parsing without exceptions: broken text gives a discarded value, which is not an object, so
    // the next line drops it.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return;
    if (j.value("kind", "") == "private") {
        chat_.remotePrivateMessage(j.value("target", ""),
                                   chat::PrivateMessage{j.value("sender", ""), j.value("message", ""), j.value("channel", "")});
        return;
    }
    // Anything that is not a private message is tried as a room entry, and ignored when it is not
    // one either.
    if (auto entry = bus::BusRooms::entryOf(j)) roomService_.applySharedEntry(*entry);
}

void BusBridge::onPresence(const std::string& text) {
    auto change = bus::parsePresenceChange(text);
    // The empty test comes first because change is dereferenced right after it.
    if (!change || change->node == nodeId_) return;  // our own: followers here were told already
    chat_.remoteStatus(change->user, change->status, change->message);
}

}  // namespace ludo::server
