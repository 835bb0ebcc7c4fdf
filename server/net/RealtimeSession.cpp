// Realtime commands from the wire to the room service, and its messages back.
#include "server/net/RealtimeSession.h"

#include <boost/asio/post.hpp>

#include <cstdint>

#include "base/Log.h"
#include "server/core/Services.h"
#include "protocol/RealtimeCodec.h"
#include "server/net/ServerContext.h"

namespace ludo::server {
RealtimeSession::RealtimeSession(Socket&& socket, ServerContext& context,
                                 std::unique_ptr<ConnectionLimiter::Slot> slot)
    : ServiceSession(std::move(socket), context.settings, std::move(slot)), context_(context) {}

void RealtimeSession::hello(const wire::Json& msg) {
    if (!acceptVersion(msg)) return;
    auto decoded = codec::decodeRealtimeHello(msg);
    if (!decoded) {
        sendNow(std::make_shared<const std::string>(wire::wsError(ErrorCode::InvalidRequest, decoded.error().message, "hello")));
        return closeNow(websocket::close_code::policy_error, "malformed hello");
    }
    const auto& h = decoded.value();
    if (context_.stopping()) {
        return closeNow(websocket::close_code::going_away, "server is shutting down");
    }
    std::weak_ptr<WsSession> weak = weak_from_this();
    // Membership of the room relays follows the service's messages in the service's own order:
    // this state is touched only from the sink, which the service calls under its lock.
    struct SinkState {
        std::shared_ptr<RoomRelay> relay;
        int actor = -1;
    };
    auto state = std::make_shared<SinkState>();
    const std::string realm = h.appId + '\x1f' + h.gameVersion + '\x1f';
    RelayHub* hub = &context_.relays;
    // Called under the room service's lock, in delivery order: update the relay, hop onto our
    // strand, return.
    auto sink = [weak, state, realm, hub](RealtimeMessage message) {
        std::shared_ptr<RoomRelay> joined;
        if (auto* m = std::get_if<rt::JoinedRoom>(&message)) {
            if (state->relay) state->relay->remove(state->actor);
            state->relay = hub->acquire(realm + m->room.name);
            state->actor = m->localActor;
            state->relay->add(state->actor, weak);
            joined = state->relay;
        } else if (auto* left = std::get_if<rt::PlayerLeft>(&message)) {
            // A member lost without a goodbye gets no message of its own; the others' do.
            if (state->relay) state->relay->remove(left->player.actorNumber);
        } else if (std::holds_alternative<rt::LeftRoom>(message) ||
                   std::holds_alternative<rt::Disconnected>(message)) {
            if (state->relay) state->relay->remove(state->actor);
            state->relay.reset();
            state->actor = -1;
        }
        if (auto s = weak.lock()) {
            boost::asio::post(s->executor(), [s, message = std::move(message), joined = std::move(joined)]() mutable {
                auto& self = static_cast<RealtimeSession&>(*s);
                if (joined) {
                    self.relay_ = std::move(joined);
                    self.actor_ = std::get<rt::JoinedRoom>(message).localActor;
                } else if (std::holds_alternative<rt::LeftRoom>(message) ||
                           std::holds_alternative<rt::Disconnected>(message)) {
                    self.relay_.reset();
                    self.actor_ = -1;
                }
                self.deliver(std::move(message));
            });
        }
    };
    auto result = context_.services.rooms().connect(h.auth, h.appId, h.gameVersion, sink);
    if (!result) return refuseHello(result.error().code);
    connection_ = result.value();
    helloDone();
}

void RealtimeSession::command(const std::string& type, const wire::Json& msg) {
    auto decoded = codec::decodeRealtimeCommand(type, msg);
    if (!decoded) return refuse(decoded.error().code, decoded.error().message, type);
    auto& rooms = context_.services.rooms();
    const auto id = *connection_;
    Status status = std::visit(
        [&](auto& c) -> Status {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, rtc::RaiseEvent>) {
                relayEvent(c);
            } else if constexpr (std::is_same_v<T, rtc::JoinLobby>) {
                return rooms.joinLobby(id);
            } else if constexpr (std::is_same_v<T, rtc::LeaveLobby>) {
                return rooms.leaveLobby(id);
            } else if constexpr (std::is_same_v<T, rtc::FindRoom>) {
                return rooms.findRoom(id, c.requestId, c.name);
            } else if constexpr (std::is_same_v<T, rtc::JoinRandom>) {
                return rooms.joinRandomRoom(id, c.expected, c.maxPlayers);
            } else if constexpr (std::is_same_v<T, rtc::Create>) {
                return rooms.createRoom(id, c.name, c.options);
            } else if constexpr (std::is_same_v<T, rtc::Join>) {
                return rooms.joinRoom(id, c.name);
            } else if constexpr (std::is_same_v<T, rtc::Leave>) {
                return rooms.leaveRoom(id);
            } else if constexpr (std::is_same_v<T, rtc::SetOpen>) {
                return rooms.setRoomOpen(id, c.value);
            } else if constexpr (std::is_same_v<T, rtc::SetVisible>) {
                return rooms.setRoomVisible(id, c.value);
            } else if constexpr (std::is_same_v<T, rtc::SetProperties>) {
                return rooms.setRoomProperties(id, c.properties);
            } else if constexpr (std::is_same_v<T, rtc::Bye>) {
                closeNow(websocket::close_code::normal, "bye");
            }
            return ok();
        },
        decoded.value());
    if (!status) refuse(status.error().code, status.error().message, type);
}

void RealtimeSession::relayEvent(const rtc::RaiseEvent& ev) {
    if (ev.code < 0 || ev.code > 255)
        return refuse(ErrorCode::InvalidRequest, "ev needs c (0..255) and p (null, int or text)", "ev");
    if (auto text = std::get_if<std::string>(&ev.payload);
        text != nullptr && text->size() > context_.services.settings().maxEventTextLength)
        return refuse(ErrorCode::InvalidRequest, "event payload too long", "ev");
    if (!relay_) return refuse(ErrorCode::NotInRoom, "Not in a room", "ev");
    // Built once here and shared by every receiver; the sender is our own actor number.
    auto text = codec::encode(RealtimeMessage{rt::Event{RealtimeEvent{ev.code, actor_, ev.payload}}});
    relay_->relay(actor_, std::make_shared<const std::string>(std::move(text)));
}

void RealtimeSession::deliver(RealtimeMessage message) {
    if (auto bye = std::get_if<rt::Disconnected>(&message)) {
        (void)bye;
        sendNow(std::make_shared<const std::string>(codec::encode(message)));
        connection_.reset();  // the service has already forgotten it
        return closeNow(websocket::close_code::going_away, "disconnected by the server");
    }
    sendNow(std::make_shared<const std::string>(codec::encode(message)));
}

void RealtimeSession::onOpen() { context_.sessions.add(shared_from_this()); }

void RealtimeSession::onShutdown() {
    if (connection_) {
        // The service tells the others in the room and answers with a goodbye, which closes.
        auto id = *connection_;
        connection_.reset();
        context_.services.rooms().disconnect(id, DisconnectCause::ServerDisconnect);
    } else {
        closeNow(websocket::close_code::going_away, "server is shutting down");
    }
}

void RealtimeSession::onClosed() {
    context_.sessions.remove(this);
    if (relay_) relay_->remove(actor_);
    relay_.reset();
    if (connection_) {
        context_.services.rooms().disconnect(*connection_, DisconnectCause::ConnectionLost);
        connection_.reset();
    }
}

}  // namespace ludo::server
