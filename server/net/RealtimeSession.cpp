// Realtime commands from the wire to the room service, and its messages back.
#include "server/net/RealtimeSession.h"

#include <boost/asio/post.hpp>

#include <cstdint>

#include "platform/Log.h"
#include "server/core/Services.h"
#include "server/net/RealtimeWire.h"
#include "server/net/ServerContext.h"

namespace ludo::server {
namespace {

constexpr std::size_t kMaxIdText = 128;
constexpr std::size_t kMaxTokenText = 512;

}  // namespace

RealtimeSession::RealtimeSession(Socket&& socket, ServerContext& context,
                                 std::unique_ptr<ConnectionLimiter::Slot> slot)
    : ServiceSession(std::move(socket), context.settings, std::move(slot)), context_(context) {}

void RealtimeSession::hello(const wire::Json& msg) {
    if (!acceptVersion(msg)) return;
    auto userName = wire::text(msg, "userName", kMaxIdText);
    auto token = wire::text(msg, "token", kMaxTokenText);
    auto userId = wire::optionalText(msg, "userId", kMaxIdText);
    auto appId = wire::optionalText(msg, "appId", kMaxIdText);
    auto gameVersion = wire::optionalText(msg, "gameVersion", kMaxIdText);
    if (!userName || !token || !userId || !appId || !gameVersion) {
        sendNow(std::make_shared<const std::string>(wire::wsError(
            ErrorCode::InvalidRequest, "hello needs userName and token (texts); userId, appId, gameVersion are texts if given", "hello")));
        return closeNow(websocket::close_code::policy_error, "malformed hello");
    }
    if (context_.stopping()) {
        return closeNow(websocket::close_code::going_away, "server is shutting down");
    }
    RealtimeAuth auth{*userName, *token, *userId};
    std::weak_ptr<WsSession> weak = weak_from_this();
    // Membership of the room relays follows the service's messages in the service's own order:
    // this state is touched only from the sink, which the service calls under its lock.
    struct SinkState {
        std::shared_ptr<RoomRelay> relay;
        int actor = -1;
    };
    auto state = std::make_shared<SinkState>();
    const std::string realm = *appId + '\x1f' + *gameVersion + '\x1f';
    RelayHub* hub = &context_.relays;
    // Called under the room service's lock, in delivery order: update the relay, hop onto our
    // strand, return.
    auto sink = [weak, state, realm, hub](core::RealtimeMessage message) {
        std::shared_ptr<RoomRelay> joined;
        if (auto* m = std::get_if<core::rt::JoinedRoom>(&message)) {
            if (state->relay) state->relay->remove(state->actor);
            state->relay = hub->acquire(realm + m->room.name);
            state->actor = m->localActor;
            state->relay->add(state->actor, weak);
            joined = state->relay;
        } else if (auto* left = std::get_if<core::rt::PlayerLeft>(&message)) {
            // A member lost without a goodbye gets no message of its own; the others' do.
            if (state->relay) state->relay->remove(left->player.actorNumber);
        } else if (std::holds_alternative<core::rt::LeftRoom>(message) ||
                   std::holds_alternative<core::rt::Disconnected>(message)) {
            if (state->relay) state->relay->remove(state->actor);
            state->relay.reset();
            state->actor = -1;
        }
        if (auto s = weak.lock()) {
            boost::asio::post(s->executor(), [s, message = std::move(message), joined = std::move(joined)]() mutable {
                auto& self = static_cast<RealtimeSession&>(*s);
                if (joined) {
                    self.relay_ = std::move(joined);
                    self.actor_ = std::get<core::rt::JoinedRoom>(message).localActor;
                } else if (std::holds_alternative<core::rt::LeftRoom>(message) ||
                           std::holds_alternative<core::rt::Disconnected>(message)) {
                    self.relay_.reset();
                    self.actor_ = -1;
                }
                self.deliver(std::move(message));
            });
        }
    };
    auto result = context_.services.rooms().connect(auth, *appId, *gameVersion, sink, remoteAddress());
    if (!result) return refuseHello(result.error().code);
    connection_ = result.value();
    helloDone();
}

void RealtimeSession::command(const std::string& type, const wire::Json& msg) {
    auto& rooms = context_.services.rooms();
    const auto id = *connection_;
    Status status = ok();
    if (type == "ev") {
        return relayEvent(msg);
    } else if (type == "joinLobby") {
        status = rooms.joinLobby(id);
    } else if (type == "leaveLobby") {
        status = rooms.leaveLobby(id);
    } else if (type == "findRoom") {
        auto rid = wire::integer(msg, "rid", 0, (1LL << 53));
        auto name = wire::text(msg, "name", kMaxIdText);
        if (!rid || !name) return refuse(ErrorCode::InvalidRequest, "findRoom needs rid and name", type);
        status = rooms.findRoom(id, static_cast<std::uint64_t>(*rid), *name);
    } else if (type == "joinRandom") {
        auto expected = wire::propertiesField(msg, "expect");
        auto max = msg.contains("max") ? wire::integer(msg, "max", 0, 1000) : std::optional<long long>(0);
        if (!expected || !max) return refuse(ErrorCode::InvalidRequest, "joinRandom needs expect {} and max", type);
        status = rooms.joinRandomRoom(id, *expected, static_cast<int>(*max));
    } else if (type == "create") {
        auto name = msg.contains("name") ? wire::text(msg, "name", kMaxIdText, true) : std::optional<std::string>("");
        auto options = wire::roomOptionsField(msg, "options");
        if (!name || !options) return refuse(ErrorCode::InvalidRequest, "create needs name and options", type);
        status = rooms.createRoom(id, *name, *options);
    } else if (type == "join") {
        auto name = wire::text(msg, "name", kMaxIdText);
        if (!name) return refuse(ErrorCode::InvalidRequest, "join needs name", type);
        status = rooms.joinRoom(id, *name);
    } else if (type == "leave") {
        status = rooms.leaveRoom(id);
    } else if (type == "setOpen" || type == "setVisible") {
        auto value = wire::boolean(msg, "value");
        if (!value) return refuse(ErrorCode::InvalidRequest, type + " needs value (bool)", type);
        status = type == "setOpen" ? rooms.setRoomOpen(id, *value) : rooms.setRoomVisible(id, *value);
    } else if (type == "setProps") {
        auto props = wire::propertiesField(msg, "props");
        if (!props || props->empty()) return refuse(ErrorCode::InvalidRequest, "setProps needs props {}", type);
        status = rooms.setRoomProperties(id, *props);
    } else if (type == "bye") {
        return closeNow(websocket::close_code::normal, "bye");
    } else {
        return refuse(ErrorCode::InvalidRequest, "unknown message type", type);
    }
    if (!status) refuse(status.error().code, status.error().message, type);
}

void RealtimeSession::relayEvent(const wire::Json& msg) {
    auto code = wire::integer(msg, "c", 0, 255);
    auto p = msg.find("p");
    const bool nullPayload = p == msg.end() || p->is_null();
    const bool textPayload = p != msg.end() && p->is_string();
    const bool intPayload = p != msg.end() && p->is_number_integer() && wire::integer(msg, "p", INT32_MIN, INT32_MAX);
    if (!code || !(nullPayload || textPayload || intPayload))
        return refuse(ErrorCode::InvalidRequest, "ev needs c (0..255) and p (null, int or text)", "ev");
    if (textPayload && p->get_ref<const std::string&>().size() > context_.services.settings().maxEventTextLength)
        return refuse(ErrorCode::InvalidRequest, "event payload too long", "ev");
    if (!relay_) return refuse(ErrorCode::NotInRoom, "Not in a room", "ev");
    // Built once here and shared by every receiver; the sender is our own actor number.
    std::string text = "{\"t\":\"ev\",\"c\":";
    text += std::to_string(*code);
    text += ",\"s\":";
    text += std::to_string(actor_);
    text += ",\"p\":";
    text += nullPayload ? std::string("null") : wire::dump(*p);
    text += '}';
    relay_->relay(actor_, std::make_shared<const std::string>(std::move(text)));
}

void RealtimeSession::deliver(core::RealtimeMessage message) {
    if (auto bye = std::get_if<core::rt::Disconnected>(&message)) {
        (void)bye;
        sendNow(std::make_shared<const std::string>(wire::encode(message)));
        connection_.reset();  // the service has already forgotten it
        return closeNow(websocket::close_code::going_away, "disconnected by the server");
    }
    sendNow(std::make_shared<const std::string>(wire::encode(message)));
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
