// The realtime client's state machine.
#include "platform/RealtimeClient.h"

#include <algorithm>
#include <chrono>

#include "base/Log.h"

namespace ludo {

// Turns the game's calls into commands and the service's messages into room state and callbacks.
// Requests go out through command() or send(), and their answers come back through receive(),
// which updates the state first and then notifies listeners or handlers. Room entries are
// numbered, and lastSeq_ marks the last one applied. Raised events are counted and kept in sent_,
// so that after a cut rejoinCommand() can ask for what was missed and resendAfterRejoin() can
// supply what the service did not get.
std::vector<std::string> RealtimeClient::features() const {
    if (!checkedDiceSupported_) return {};
    return {dice::Feature};
}

void RealtimeClient::setNickName(const std::string& nickName) {
    // The first non-empty name stays for the life of the client; setting the same name again
    // passes silently.
    if (!nickName_.empty() && nickName != nickName_) {
        log("Realtime nick name stays the account id; ignored another name");
        return;
    }
    nickName_ = nickName;
}

void RealtimeClient::command(const std::string& what, RealtimeCommand command) {
    // A request made without a connection is dropped, not queued, and the caller learns of it only
    // from the log.
    if (!canSend()) {
        log("Realtime " + what + " ignored: not connected");
        return;
    }
    send(what, std::move(command));
}

void RealtimeClient::joinLobby() { command("join lobby", rtc::JoinLobby{}); }
void RealtimeClient::leaveLobby() { command("leave lobby", rtc::LeaveLobby{}); }

void RealtimeClient::findRoom(const std::string& name, std::function<void(const RoomInfo&)> onFound,
                              std::function<void(const ServiceError&)> onError) {
    // Neither callback runs when the request cannot be sent.
    if (!canSend()) {
        log("Realtime find room ignored: not connected");
        return;
    }
    auto id = nextLookup_++;
    // Stored under its id before sending, so the entry is in place whenever the answer is
    // received.
    lookups_[id] = Lookup{std::move(onFound), std::move(onError)};
    send("find room", rtc::FindRoom{id, name});
}

void RealtimeClient::joinRandomRoom(const RoomProperties& expected, int maxPlayers) {
    command("join random room", rtc::JoinRandom{expected, maxPlayers});
}

void RealtimeClient::createRoom(const std::string& name, const RoomOptions& options) {
    command("create room", rtc::Create{name, options});
}

void RealtimeClient::joinRandomOrCreateRoom(const RoomProperties& expected, int maxPlayers,
                                            const RoomOptions& options) {
    command("join random or create room", rtc::JoinRandomOrCreate{expected, maxPlayers, options});
}

void RealtimeClient::joinRoom(const std::string& name) { command("join room", rtc::Join{name}); }
void RealtimeClient::leaveRoom() { command("leave room", rtc::Leave{}); }

bool RealtimeClient::isMasterClient() const {
    // The test for a negative number keeps the "no actor" value -1 from matching a room whose
    // master is unset.
    return room_ && localActor_ >= 0 && room_->masterClientActor == localActor_;
}

void RealtimeClient::setRoomOpen(bool open) { command("set room open", rtc::SetOpen{open}); }
void RealtimeClient::setRoomVisible(bool visible) { command("set room visible", rtc::SetVisible{visible}); }
void RealtimeClient::setRoomProperties(const RoomProperties& properties) {
    command("set room properties", rtc::SetProperties{properties});
}

namespace {
// Events kept for sending again after a rejoin: far more than a grace period's worth of play.
constexpr std::size_t kKeptEvents = 1024;

std::uint64_t entrySeq(const RealtimeMessage& m) {
    // Works for message types with and without a seq field: those without one give 0, which
    // receive() takes as "not numbered".
    return std::visit([](const auto& x) -> std::uint64_t {
        if constexpr (requires { x.seq; }) return x.seq;
        else return 0;
    }, m);
}
}  // namespace

// In a room each event gets the next index and is stored before it is sent, so one lost on the way
// can still be sent again. Outside a room there is no seat to come back to, and nothing is kept.
void RealtimeClient::raiseEvent(int code, EventPayload payload) {
    if (!room_) {
        command("raise event", rtc::RaiseEvent{code, std::move(payload)});
        return;
    }
    rtc::RaiseEvent event{code, std::move(payload)};
    sent_.push_back(SentEvent{eventsRaised_++, event});
    // The oldest goes first: after 1025 events index 0 is gone and the front holds index 1. This
    // is why each entry stores its index instead of relying on its position.
    if (sent_.size() > kKeptEvents) sent_.pop_front();
    // While reconnecting the event waits: the rejoin sends it once the seat is back.
    if (reconnecting_) return;
    command("raise event", std::move(event));
}

void RealtimeClient::reconnecting() {
    // Repeated reports of the same cut notify the listeners once, and without a room there is no
    // seat to take back.
    if (reconnecting_ || !room_) return;
    // Set before the listeners hear of it, so an event raised inside onReconnecting is already
    // held back.
    reconnecting_ = true;
    log("Realtime connection cut; taking the seat back");
    notify([](IRealtimeListener& l) { l.onReconnecting(); });
}

std::optional<RealtimeCommand> RealtimeClient::rejoinCommand() const {
    if (!reconnecting_ || !room_) return std::nullopt;
    // lastSeq_ tells the service the last entry applied here, so it can continue from the one
    // after.
    return RealtimeCommand{rtc::Rejoin{room_->name, lastSeq_}};
}

// accepted is how many of this client's events the service has, counted from the start of the
// room. With indexes 0 to 4 raised and 3 accepted, 3 and 4 are sent again, in their first order.
// They keep their indexes and stay in sent_, so a further cut can be handled the same way.
void RealtimeClient::resendAfterRejoin(std::uint64_t accepted) {
    sentAgain_.clear();
    for (const auto& s : sent_) {
        if (s.index < accepted) continue;
        sentAgain_.push_back(s.event.code);
        send("raise event", s.event);
    }
}

// Puts everything that belongs to one room back to its start. The counters must restart too: an
// old lastSeq_ would make the next room's low numbers look already applied, and an old
// eventsRaised_ would not match the service's count. sentAgain_ is left as it is until the next
// rejoin.
void RealtimeClient::leftRoomState() {
    dice_.left();
    room_.reset();
    localActor_ = -1;
    reconnecting_ = false;
    lastSeq_ = 0;
    eventsRaised_ = 0;
    sent_.clear();
}

int RealtimeClient::addEventHandler(std::function<void(const RealtimeEvent&)> handler) {
    return handlers_.add(std::move(handler));
}

void RealtimeClient::receive(RealtimeMessage& message) {
    // A room's entries carry their number; one applied already (sent again around a rejoin)
    // is not applied twice.
    if (const auto seq = entrySeq(message); seq != 0 && room_ && !std::holds_alternative<rt::JoinedRoom>(message) &&
                                            !std::holds_alternative<rt::Rejoined>(message)) {
        // With lastSeq_ at 7, entry 7 is dropped and entry 8 is applied.
        if (seq <= lastSeq_) return;
        lastSeq_ = seq;
    }
    // A return inside the visitor ends the handling of this message only. Branches change the
    // stored state before they notify, so a callback that asks the client sees the new state.
    std::visit(
        [this](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, rt::ConnectedToMaster>) {
                connected_ = true;
                if (reconnecting_) return;  // a fresh connection on the way back to the seat
                notify([](IRealtimeListener& l) { l.onConnectedToMaster(); });
            } else if constexpr (std::is_same_v<T, rt::JoinedLobby>) {
                inLobby_ = true;
                notify([](IRealtimeListener& l) { l.onJoinedLobby(); });
            } else if constexpr (std::is_same_v<T, rt::LeftLobby>) {
                inLobby_ = false;
                notify([](IRealtimeListener& l) { l.onLeftLobby(); });
            } else if constexpr (std::is_same_v<T, rt::RoomList>) {
                roomList_ = std::move(m.rooms);
                notify([this](IRealtimeListener& l) { l.onRoomListUpdate(roomList_); });
            } else if constexpr (std::is_same_v<T, rt::JoinRandomFailed>) {
                notify([&](IRealtimeListener& l) { l.onJoinRandomFailed(m.error); });
            } else if constexpr (std::is_same_v<T, rt::CreatedRoom>) {
                notify([](IRealtimeListener& l) { l.onCreatedRoom(); });
            } else if constexpr (std::is_same_v<T, rt::CreateRoomFailed>) {
                notify([&](IRealtimeListener& l) { l.onCreateRoomFailed(m.error); });
            } else if constexpr (std::is_same_v<T, rt::JoinedRoom>) {
                // Must come before the new values are set, since it clears the room, the actor
                // number and lastSeq_.
                leftRoomState();
                room_ = std::move(m.room);
                localActor_ = m.localActor;
                lastSeq_ = m.seq;
                if (checkedDiceSupported_) {
                    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch());
                    // Runs before onJoinedRoom, so listeners find the dice already set up for this
                    // room.
                    dice_.joined(*room_, localActor_, now.count());
                }
                notify([](IRealtimeListener& l) { l.onJoinedRoom(); });
            } else if constexpr (std::is_same_v<T, rt::JoinRoomFailed>) {
                notify([&](IRealtimeListener& l) { l.onJoinRoomFailed(m.error); });
            } else if constexpr (std::is_same_v<T, rt::PlayerEntered>) {
                if (room_) room_->players.push_back(m.player);
                notify([&](IRealtimeListener& l) { l.onPlayerEnteredRoom(m.player); });
            } else if constexpr (std::is_same_v<T, rt::PlayerLeft>) {
                if (room_) {
                    // Matched by actor number, the player's identity within the room. Listeners
                    // still get the full player from the message, as he is no longer in the list.
                    std::erase_if(room_->players, [&](const RealtimePlayer& p) {
                        return p.actorNumber == m.player.actorNumber;
                    });
                }
                notify([&](IRealtimeListener& l) { l.onPlayerLeftRoom(m.player); });
            } else if constexpr (std::is_same_v<T, rt::MasterClientSwitched>) {
                if (room_) room_->masterClientActor = m.newMaster.actorNumber;
                notify([&](IRealtimeListener& l) { l.onMasterClientSwitched(m.newMaster); });
            } else if constexpr (std::is_same_v<T, rt::LeftRoom>) {
                leftRoomState();
                notify([](IRealtimeListener& l) { l.onLeftRoom(); });
            } else if constexpr (std::is_same_v<T, rt::RoomPropertiesChanged>) {
                if (room_) {
                    // Keys that are not in the message keep their values.
                    for (const auto& [key, value] : m.changed) room_->customProperties[key] = value;
                }
                notify([&](IRealtimeListener& l) { l.onRoomPropertiesUpdate(m.changed); });
            } else if constexpr (std::is_same_v<T, rt::RoomFlagsChanged>) {
                // The flags change without a callback; the game sees them by reading
                // currentRoom().
                if (room_) {
                    room_->isOpen = m.isOpen;
                    room_->isVisible = m.isVisible;
                }
            } else if constexpr (std::is_same_v<T, rt::RoomFound> || std::is_same_v<T, rt::RoomLookupFailed>) {
                auto it = lookups_.find(m.requestId);
                // An answer whose request is no longer held, for example after a disconnect, is
                // ignored.
                if (it == lookups_.end()) return;
                // Taken out of the map before the call, so the callback may start another lookup,
                // and a second answer with the same id finds nothing.
                auto lookup = std::move(it->second);
                lookups_.erase(it);
                if constexpr (std::is_same_v<T, rt::RoomFound>) {
                    if (lookup.onFound) lookup.onFound(m.room);
                } else {
                    if (lookup.onError) lookup.onError(m.error);
                }
            } else if constexpr (std::is_same_v<T, rt::Disconnected>) {
                connected_ = false;
                inLobby_ = false;
                // Clears the room without onLeftRoom; onDisconnected is the only notice the
                // listeners get.
                leftRoomState();
                roomList_.clear();
                // Lookups still open are dropped, and neither of their callbacks runs.
                lookups_.clear();
                notify([&](IRealtimeListener& l) { l.onDisconnected(m.cause); });
            } else if constexpr (std::is_same_v<T, rt::Event>) {
                // The service's own dice events are this client's business, not the game's.
                if (checkedDiceSupported_ && m.event.sender == 0 && dice::isDiceCode(m.event.code)) {
                    dice_.serviceEvent(m.event, room_ ? &*room_ : nullptr);
                    return;
                }
                handlers_.call(m.event);
            } else if constexpr (std::is_same_v<T, rt::Refused>) {
                log("Realtime request refused: " + m.error.message);
            } else if constexpr (std::is_same_v<T, rt::PlayerReconnecting>) {
                notify([&](IRealtimeListener& l) { l.onPlayerReconnecting(m.player); });
            } else if constexpr (std::is_same_v<T, rt::PlayerReconnected>) {
                notify([&](IRealtimeListener& l) { l.onPlayerReconnected(m.player); });
            } else if constexpr (std::is_same_v<T, rt::Rejoined>) {
                // Counts only while a rejoin is under way; a late or repeated one would otherwise
                // send the kept events again.
                if (!reconnecting_ || !room_) return;
                localActor_ = m.localActor;
                // Cleared before the listeners are told, so what they raise in onReconnected is
                // sent at once, and after the events sent again below.
                reconnecting_ = false;
                // Events the service never got (lost in the cut, or raised meanwhile) go now,
                // after the rejoin, so they land in the stream after everything he missed.
                resendAfterRejoin(m.eventsAccepted);
                log("Realtime seat taken back");
                notify([](IRealtimeListener& l) { l.onReconnected(); });
            } else if constexpr (std::is_same_v<T, rt::RejoinFailed>) {
                // Only logged: the room and reconnecting_ stay as they are until a later message,
                // such as Disconnected, settles them.
                log("Realtime rejoin refused: " + m.error.message);
            }
        },
        message);
}

}  // namespace ludo
