// The realtime client over WebSocket.
#include "platform/net/NetRealtime.h"

#include <boost/asio/post.hpp>

#include <algorithm>

#include "base/Log.h"
#include "protocol/RealtimeCodec.h"

namespace ludo::net {

using codec::Json;

NetRealtime::NetRealtime(NetOptions options) : options_(std::move(options)) {}

NetRealtime::~NetRealtime() = default;  // closing the socket tells the server at once

double NetRealtime::now() const { return options_.timeSource ? options_.timeSource() : steadySeconds(); }

void NetRealtime::connect(const RealtimeAuth& auth, const std::string& applicationId,
                          const std::string& gameVersion) {
    if (ws_) {
        log("Realtime connect ignored: already connected");
        return;
    }
    closingCause_.reset();
    nickName_ = auth.userName;
    WsClient::Handlers handlers;
    handlers.onMessage = [this](const std::string& text) { onMessage(text); };
    handlers.onClosed = [this](const WsCloseInfo& info) { onClosed(info); };
    ws_ = std::make_unique<WsClient>(ioc_, options_, "/v1/realtime", std::move(handlers));
    ws_->send(codec::encode(rtc::Hello{auth, applicationId, gameVersion}));  // the token goes in the first message, never in the address
    ws_->start();
}

void NetRealtime::disconnect() {
    if (!ws_ || closingCause_) return;
    closingCause_ = DisconnectCause::DisconnectByClient;
    ws_->close();
}

void NetRealtime::setNickName(const std::string& nickName) {
    if (!nickName_.empty() && nickName != nickName_) {
        log("Realtime nick name stays the account id; ignored another name");
        return;
    }
    nickName_ = nickName;
}

void NetRealtime::setApplicationPaused(bool paused) {
    if (paused) {
        if (!pausedAt_) pausedAt_ = now();
        return;
    }
    // Coming back after the allowance ran out counts as having been dropped meanwhile.
    if (pausedAt_ && ws_ && !closingCause_ && now() - *pausedAt_ > backgroundTimeout_) {
        closingCause_ = DisconnectCause::BackgroundTimeout;
        ws_->close();
    }
    pausedAt_.reset();
}

void NetRealtime::flush() {
    // Writes start as soon as they are queued; running ready handlers pushes them on.
    ioc_.poll();
    ioc_.restart();
}

void NetRealtime::send(const std::string& what, std::string text) {
    if (!ws_ || closingCause_) {
        log("Realtime " + what + " ignored: not connected");
        return;
    }
    ws_->send(std::move(text));
}

void NetRealtime::joinLobby() { send("join lobby", codec::encode(RealtimeCommand{rtc::JoinLobby{}})); }
void NetRealtime::leaveLobby() { send("leave lobby", codec::encode(RealtimeCommand{rtc::LeaveLobby{}})); }

void NetRealtime::findRoom(const std::string& name, std::function<void(const RoomInfo&)> onFound,
                           std::function<void(const ServiceError&)> onError) {
    if (!ws_ || closingCause_) {
        log("Realtime find room ignored: not connected");
        return;
    }
    auto id = nextLookup_++;
    lookups_[id] = Lookup{std::move(onFound), std::move(onError)};
    send("find room", codec::encode(RealtimeCommand{rtc::FindRoom{id, name}}));
}

void NetRealtime::joinRandomRoom(const RoomProperties& expected, int maxPlayers) {
    send("join random room",
         codec::encode(RealtimeCommand{rtc::JoinRandom{expected, maxPlayers}}));
}

void NetRealtime::createRoom(const std::string& name, const RoomOptions& options) {
    send("create room", codec::encode(RealtimeCommand{rtc::Create{name, options}}));
}

void NetRealtime::joinRoom(const std::string& name) {
    send("join room", codec::encode(RealtimeCommand{rtc::Join{name}}));
}

void NetRealtime::leaveRoom() { send("leave room", codec::encode(RealtimeCommand{rtc::Leave{}})); }

bool NetRealtime::isMasterClient() const {
    return room_ && localActor_ >= 0 && room_->masterClientActor == localActor_;
}

void NetRealtime::setRoomOpen(bool open) { send("set room open", codec::encode(RealtimeCommand{rtc::SetOpen{open}})); }

void NetRealtime::setRoomVisible(bool visible) {
    send("set room visible", codec::encode(RealtimeCommand{rtc::SetVisible{visible}}));
}

void NetRealtime::setRoomProperties(const RoomProperties& properties) {
    send("set room properties", codec::encode(RealtimeCommand{rtc::SetProperties{properties}}));
}

void NetRealtime::addListener(IRealtimeListener& listener) { listeners_.add(listener); }

void NetRealtime::removeListener(IRealtimeListener& listener) { listeners_.remove(listener); }

void NetRealtime::raiseEvent(int code, EventPayload payload) {
    if (code < 0 || code > 255) {
        log("Realtime event code out of range ignored: " + std::to_string(code));
        return;
    }
    send("raise event", codec::encode(RealtimeCommand{rtc::RaiseEvent{code, std::move(payload)}}));
}

int NetRealtime::addEventHandler(std::function<void(const RealtimeEvent&)> handler) {
    return handlers_.add(std::move(handler));
}

void NetRealtime::removeEventHandler(int id) { handlers_.remove(id); }

void NetRealtime::onMessage(const std::string& text) {
    Json m = Json::parse(text, nullptr, false);
    if (!m.is_object() || !m.contains("t") || !m["t"].is_string()) {
        log("Realtime message ignored: not a typed JSON object");
        return;
    }
    const std::string type = m["t"].get<std::string>();
    if (type == "ev") {
        RealtimeEvent ev;
        auto code = m.value("c", Json(-1));
        auto sender = m.value("s", Json(-1));
        auto payload = codec::payload(m.value("p", Json()));
        if (!code.is_number_integer() || !sender.is_number_integer() || !payload) {
            log("Realtime event ignored: malformed");
            return;
        }
        ev.code = code.get<int>();
        ev.sender = sender.get<int>();
        ev.payload = std::move(*payload);
        handlers_.dispatch(ev);
    } else if (type == "connected") {
        connected_ = true;
        notify([](IRealtimeListener& l) { l.onConnectedToMaster(); });
    } else if (type == "lobbyJoined") {
        inLobby_ = true;
        notify([](IRealtimeListener& l) { l.onJoinedLobby(); });
    } else if (type == "lobbyLeft") {
        inLobby_ = false;
        notify([](IRealtimeListener& l) { l.onLeftLobby(); });
    } else if (type == "roomList") {
        std::vector<RoomInfo> rooms;
        if (m.contains("rooms") && m["rooms"].is_array()) {
            for (const auto& r : m["rooms"])
                if (auto info = codec::roomInfo(r)) rooms.push_back(std::move(*info));
        }
        roomList_ = std::move(rooms);
        notify([this](IRealtimeListener& l) { l.onRoomListUpdate(roomList_); });
    } else if (type == "joinRandomFailed") {
        auto e = codec::error(m.value("error", Json()));
        notify([&](IRealtimeListener& l) { l.onJoinRandomFailed(e); });
    } else if (type == "created") {
        notify([](IRealtimeListener& l) { l.onCreatedRoom(); });
    } else if (type == "createFailed") {
        auto e = codec::error(m.value("error", Json()));
        notify([&](IRealtimeListener& l) { l.onCreateRoomFailed(e); });
    } else if (type == "joined") {
        auto room = codec::room(m.value("room", Json()));
        auto actor = m.value("actor", Json(-1));
        if (!room || !actor.is_number_integer()) {
            log("Realtime joined message malformed");
            return;
        }
        room_ = std::move(*room);
        localActor_ = actor.get<int>();
        notify([](IRealtimeListener& l) { l.onJoinedRoom(); });
    } else if (type == "joinFailed") {
        auto e = codec::error(m.value("error", Json()));
        notify([&](IRealtimeListener& l) { l.onJoinRoomFailed(e); });
    } else if (type == "playerEntered" || type == "playerLeft" || type == "masterSwitched") {
        auto p = codec::player(m.value("player", Json()));
        if (!p) {
            log("Realtime " + type + " message malformed");
            return;
        }
        if (type == "playerEntered") {
            if (room_) room_->players.push_back(*p);
            notify([&](IRealtimeListener& l) { l.onPlayerEnteredRoom(*p); });
        } else if (type == "playerLeft") {
            if (room_) std::erase_if(room_->players, [&](const RealtimePlayer& x) { return x.actorNumber == p->actorNumber; });
            notify([&](IRealtimeListener& l) { l.onPlayerLeftRoom(*p); });
        } else {
            if (room_) room_->masterClientActor = p->actorNumber;
            notify([&](IRealtimeListener& l) { l.onMasterClientSwitched(*p); });
        }
    } else if (type == "left") {
        room_.reset();
        localActor_ = -1;
        notify([](IRealtimeListener& l) { l.onLeftRoom(); });
    } else if (type == "propsChanged") {
        auto changed = codec::properties(m.value("props", Json::object()));
        if (!changed) {
            log("Realtime propsChanged message malformed");
            return;
        }
        if (room_) {
            for (const auto& [key, value] : *changed) room_->customProperties[key] = value;
        }
        notify([&](IRealtimeListener& l) { l.onRoomPropertiesUpdate(*changed); });
    } else if (type == "flags") {
        if (room_) {
            if (m.contains("open") && m["open"].is_boolean()) room_->isOpen = m["open"].get<bool>();
            if (m.contains("visible") && m["visible"].is_boolean()) room_->isVisible = m["visible"].get<bool>();
        }
    } else if (type == "roomFound" || type == "roomNotFound") {
        auto rid = m.value("rid", Json(0));
        if (!rid.is_number_unsigned()) return;
        auto it = lookups_.find(rid.get<std::uint64_t>());
        if (it == lookups_.end()) return;
        auto lookup = std::move(it->second);
        lookups_.erase(it);
        if (type == "roomFound") {
            auto info = codec::roomInfo(m.value("room", Json()));
            if (info && lookup.onFound) lookup.onFound(*info);
            else if (!info && lookup.onError) lookup.onError(serviceError(ErrorCode::Internal, "malformed answer"));
        } else if (lookup.onError) {
            lookup.onError(codec::error(m.value("error", Json())));
        }
    } else if (type == "bye") {
        // The server says why before it closes.
        if (!closingCause_) {
            std::string cause = m.value("cause", Json("")).is_string() ? m.value("cause", "") : "";
            closingCause_ = cause == "auth" ? DisconnectCause::AuthenticationFailed : DisconnectCause::ServerDisconnect;
            if (cause == "auth") log("Realtime authentication failed");
        }
    } else if (type == "error") {
        log("Realtime request refused: " + codec::error(m).message);
    } else {
        log("Realtime message of unknown type ignored: " + type);
    }
}

void NetRealtime::onClosed(const WsCloseInfo& info) {
    DisconnectCause cause = DisconnectCause::ConnectionLost;
    if (closingCause_) {
        cause = *closingCause_;
    } else if (info.byServer) {
        cause = info.reason == "authentication failed" ? DisconnectCause::AuthenticationFailed
                                                       : DisconnectCause::ServerDisconnect;
    } else if (!info.failure.empty()) {
        log("Realtime connection lost: " + info.failure);
    }
    reportDisconnected(cause);
}

void NetRealtime::reportDisconnected(DisconnectCause cause) {
    // The socket object may still be in its own completion; drop it after this round.
    if (ws_) {
        boost::asio::post(ioc_, [dead = std::shared_ptr<WsClient>(std::move(ws_))] {});
    }
    connected_ = false;
    inLobby_ = false;
    room_.reset();
    localActor_ = -1;
    roomList_.clear();
    lookups_.clear();
    pausedAt_.reset();
    closingCause_.reset();
    notify([cause](IRealtimeListener& l) { l.onDisconnected(cause); });
}

void NetRealtime::poll() {
    // The background allowance runs out: the connection goes, as it would on a phone.
    if (pausedAt_ && ws_ && !closingCause_ && now() - *pausedAt_ > backgroundTimeout_) {
        closingCause_ = DisconnectCause::BackgroundTimeout;
        ws_->close();
    }
    ioc_.poll();
    ioc_.restart();
}

}  // namespace ludo::net
