// The in-process realtime client.
#include "platform/inproc/InprocRealtime.h"

#include <algorithm>

#include "base/Log.h"

namespace ludo::inproc {

InprocRealtime::InprocRealtime(std::shared_ptr<core::Services> services, LatencyOptions latency)
    : services_(std::move(services)), queue_(std::make_shared<Queue>(std::move(latency))) {}

InprocRealtime::~InprocRealtime() {
    // Gone without a goodbye: the others see this player leave.
    if (connection_ != 0) services_->rooms().disconnect(connection_, DisconnectCause::ConnectionLost);
}

template <class Fn>
void InprocRealtime::command(const char* what, Fn&& fn) {
    if (connection_ == 0) {
        log(std::string("Realtime ") + what + " ignored: not connected");
        return;
    }
    Status status = fn(services_->rooms());
    if (!status) log(std::string("Realtime ") + what + " refused: " + status.error().message);
}

void InprocRealtime::connect(const RealtimeAuth& auth, const std::string& applicationId,
                             const std::string& gameVersion) {
    if (connection_ != 0) {
        log("Realtime connect ignored: already connected");
        return;
    }
    std::weak_ptr<Queue> weak = queue_;
    auto result = services_->rooms().connect(auth, applicationId, gameVersion,
                                             [weak](RealtimeMessage message) {
                                                 if (auto q = weak.lock()) q->push(std::move(message));
                                             });
    if (!result) {
        log("Realtime authentication failed: " + result.error().message);
        queue_->push(rt::Disconnected{DisconnectCause::AuthenticationFailed});
        return;
    }
    connection_ = result.value();
    nickName_ = auth.userName;
}

void InprocRealtime::disconnect() {
    if (connection_ == 0) return;
    services_->rooms().disconnect(connection_, DisconnectCause::DisconnectByClient);
    connection_ = 0;
}

void InprocRealtime::setNickName(const std::string& nickName) {
    if (!nickName_.empty() && nickName != nickName_) {
        log("Realtime nick name stays the account id; ignored another name");
        return;
    }
    nickName_ = nickName;
}

void InprocRealtime::setApplicationPaused(bool paused) {
    if (paused) {
        if (!pausedAt_) pausedAt_ = queue_->now();
    } else {
        pausedAt_.reset();
    }
}

void InprocRealtime::joinLobby() {
    command("join lobby", [&](core::RoomService& r) { return r.joinLobby(connection_); });
}

void InprocRealtime::leaveLobby() {
    command("leave lobby", [&](core::RoomService& r) { return r.leaveLobby(connection_); });
}

void InprocRealtime::findRoom(const std::string& name, std::function<void(const RoomInfo&)> onFound,
                              std::function<void(const ServiceError&)> onError) {
    if (connection_ == 0) {
        log("Realtime find room ignored: not connected");
        return;
    }
    auto id = nextLookup_++;
    lookups_[id] = Lookup{std::move(onFound), std::move(onError)};
    Status status = services_->rooms().findRoom(connection_, id, name);
    if (!status) {
        lookups_.erase(id);
        log("Realtime find room refused: " + status.error().message);
    }
}

void InprocRealtime::joinRandomRoom(const RoomProperties& expected, int maxPlayers) {
    command("join random room",
            [&](core::RoomService& r) { return r.joinRandomRoom(connection_, expected, maxPlayers); });
}

void InprocRealtime::createRoom(const std::string& name, const RoomOptions& options) {
    command("create room", [&](core::RoomService& r) { return r.createRoom(connection_, name, options); });
}

void InprocRealtime::joinRoom(const std::string& name) {
    command("join room", [&](core::RoomService& r) { return r.joinRoom(connection_, name); });
}

void InprocRealtime::leaveRoom() {
    command("leave room", [&](core::RoomService& r) { return r.leaveRoom(connection_); });
}

bool InprocRealtime::isMasterClient() const {
    return room_ && localActor_ >= 0 && room_->masterClientActor == localActor_;
}

void InprocRealtime::setRoomOpen(bool open) {
    command("set room open", [&](core::RoomService& r) { return r.setRoomOpen(connection_, open); });
}

void InprocRealtime::setRoomVisible(bool visible) {
    command("set room visible", [&](core::RoomService& r) { return r.setRoomVisible(connection_, visible); });
}

void InprocRealtime::setRoomProperties(const RoomProperties& properties) {
    command("set room properties",
            [&](core::RoomService& r) { return r.setRoomProperties(connection_, properties); });
}

void InprocRealtime::addListener(IRealtimeListener& listener) { listeners_.add(listener); }

void InprocRealtime::removeListener(IRealtimeListener& listener) { listeners_.remove(listener); }

void InprocRealtime::raiseEvent(int code, EventPayload payload) {
    command("raise event", [&](core::RoomService& r) { return r.raiseEvent(connection_, code, payload); });
}

int InprocRealtime::addEventHandler(std::function<void(const RealtimeEvent&)> handler) {
    return handlers_.add(std::move(handler));
}

void InprocRealtime::removeEventHandler(int id) { handlers_.remove(id); }

void InprocRealtime::deliver(RealtimeMessage& message) {
    std::visit(
        [this](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, rt::ConnectedToMaster>) {
                connected_ = true;
                notify([](IRealtimeListener& l) { l.onConnectedToMaster(); });
            } else if constexpr (std::is_same_v<T, rt::JoinedLobby>) {
                inLobby_ = true;
                notify([](IRealtimeListener& l) { l.onJoinedLobby(); });
            } else if constexpr (std::is_same_v<T, rt::LeftLobby>) {
                inLobby_ = false;
                notify([](IRealtimeListener& l) { l.onLeftLobby(); });
            } else if constexpr (std::is_same_v<T, rt::RoomList>) {
                roomList_ = m.rooms;
                notify([this](IRealtimeListener& l) { l.onRoomListUpdate(roomList_); });
            } else if constexpr (std::is_same_v<T, rt::JoinRandomFailed>) {
                notify([&](IRealtimeListener& l) { l.onJoinRandomFailed(m.error); });
            } else if constexpr (std::is_same_v<T, rt::CreatedRoom>) {
                notify([](IRealtimeListener& l) { l.onCreatedRoom(); });
            } else if constexpr (std::is_same_v<T, rt::CreateRoomFailed>) {
                notify([&](IRealtimeListener& l) { l.onCreateRoomFailed(m.error); });
            } else if constexpr (std::is_same_v<T, rt::JoinedRoom>) {
                room_ = m.room;
                localActor_ = m.localActor;
                notify([](IRealtimeListener& l) { l.onJoinedRoom(); });
            } else if constexpr (std::is_same_v<T, rt::JoinRoomFailed>) {
                notify([&](IRealtimeListener& l) { l.onJoinRoomFailed(m.error); });
            } else if constexpr (std::is_same_v<T, rt::PlayerEntered>) {
                if (room_) room_->players.push_back(m.player);
                notify([&](IRealtimeListener& l) { l.onPlayerEnteredRoom(m.player); });
            } else if constexpr (std::is_same_v<T, rt::PlayerLeft>) {
                if (room_) {
                    std::erase_if(room_->players, [&](const RealtimePlayer& p) {
                        return p.actorNumber == m.player.actorNumber;
                    });
                }
                notify([&](IRealtimeListener& l) { l.onPlayerLeftRoom(m.player); });
            } else if constexpr (std::is_same_v<T, rt::MasterClientSwitched>) {
                if (room_) room_->masterClientActor = m.newMaster.actorNumber;
                notify([&](IRealtimeListener& l) { l.onMasterClientSwitched(m.newMaster); });
            } else if constexpr (std::is_same_v<T, rt::LeftRoom>) {
                room_.reset();
                localActor_ = -1;
                notify([](IRealtimeListener& l) { l.onLeftRoom(); });
            } else if constexpr (std::is_same_v<T, rt::RoomPropertiesChanged>) {
                if (room_) {
                    for (const auto& [key, value] : m.changed) room_->customProperties[key] = value;
                }
                notify([&](IRealtimeListener& l) { l.onRoomPropertiesUpdate(m.changed); });
            } else if constexpr (std::is_same_v<T, rt::RoomFlagsChanged>) {
                if (room_) {
                    room_->isOpen = m.isOpen;
                    room_->isVisible = m.isVisible;
                }
            } else if constexpr (std::is_same_v<T, rt::RoomFound>) {
                auto it = lookups_.find(m.requestId);
                if (it == lookups_.end()) return;
                auto lookup = std::move(it->second);
                lookups_.erase(it);
                if (lookup.onFound) lookup.onFound(m.room);
            } else if constexpr (std::is_same_v<T, rt::RoomLookupFailed>) {
                auto it = lookups_.find(m.requestId);
                if (it == lookups_.end()) return;
                auto lookup = std::move(it->second);
                lookups_.erase(it);
                if (lookup.onError) lookup.onError(m.error);
            } else if constexpr (std::is_same_v<T, rt::Disconnected>) {
                connected_ = false;
                inLobby_ = false;
                room_.reset();
                localActor_ = -1;
                roomList_.clear();
                lookups_.clear();
                pausedAt_.reset();
                notify([&](IRealtimeListener& l) { l.onDisconnected(m.cause); });
            } else if constexpr (std::is_same_v<T, rt::Event>) {
                handlers_.dispatch(m.event);
            }
        },
        message);
}

void InprocRealtime::poll() {
    // The background allowance runs out: the service drops this player like a lost device.
    if (pausedAt_ && connection_ != 0 && queue_->hasTime() &&
        queue_->now() - *pausedAt_ > backgroundTimeout_) {
        services_->rooms().disconnect(connection_, DisconnectCause::BackgroundTimeout);
        connection_ = 0;
        pausedAt_.reset();
    }
    for (auto& message : queue_->takeDue()) deliver(message);
}

}  // namespace ludo::inproc
