// Chat commands from the wire to the chat service, and its messages back.
#include "server/net/ChatSession.h"

#include <boost/asio/post.hpp>

#include "server/core/Services.h"
#include "server/net/RealtimeWire.h"
#include "server/net/ServerContext.h"

namespace ludo::server {
namespace {

constexpr std::size_t kMaxIdText = 128;
constexpr std::size_t kMaxTokenText = 512;
constexpr std::size_t kMaxListItems = 1000;
constexpr std::size_t kMaxMessageText = 16 * 1024;

}  // namespace

ChatSession::ChatSession(Socket&& socket, ServerContext& context,
                         std::unique_ptr<ConnectionLimiter::Slot> slot)
    : ServiceSession(std::move(socket), context.settings, std::move(slot)), context_(context) {}

void ChatSession::hello(const wire::Json& msg) {
    if (!acceptVersion(msg)) return;
    auto userId = wire::optionalText(msg, "userId", kMaxIdText);
    auto userName = wire::text(msg, "userName", kMaxIdText);
    auto token = wire::text(msg, "token", kMaxTokenText);
    auto appId = wire::optionalText(msg, "appId", kMaxIdText);
    auto appVersion = wire::optionalText(msg, "appVersion", kMaxIdText);
    if (!userId || !userName || !token || !appId || !appVersion) {
        sendNow(std::make_shared<const std::string>(wire::wsError(
            ErrorCode::InvalidRequest, "hello needs userName and token (texts); userId, appId, appVersion are texts if given", "hello")));
        return closeNow(websocket::close_code::policy_error, "malformed hello");
    }
    if (context_.stopping()) return closeNow(websocket::close_code::going_away, "server is shutting down");
    ChatAuth auth{*userId, *userName, *token};
    std::weak_ptr<WsSession> weak = weak_from_this();
    auto sink = [weak](core::ChatMessage message) {
        if (auto s = weak.lock()) {
            boost::asio::post(s->executor(), [s, message = std::move(message)]() mutable {
                static_cast<ChatSession&>(*s).deliver(std::move(message));
            });
        }
    };
    auto result = context_.services.chat().connect(auth, *appId, *appVersion, sink);
    if (!result) return refuseHello(result.error().code);
    connection_ = result.value();
    helloDone();
}

void ChatSession::command(const std::string& type, const wire::Json& msg) {
    auto& chat = context_.services.chat();
    const auto id = *connection_;
    Status status = ok();
    if (type == "subscribe" || type == "unsubscribe") {
        auto channels = wire::textListField(msg, "channels", kMaxListItems, kMaxIdText);
        if (!channels || channels->empty()) return refuse(ErrorCode::InvalidRequest, type + " needs channels []", type);
        status = type == "subscribe" ? chat.subscribe(id, *channels) : chat.unsubscribe(id, *channels);
    } else if (type == "setStatus") {
        auto value = wire::integer(msg, "status", 0, 6);
        auto message = msg.contains("message") ? wire::text(msg, "message", kMaxMessageText, true)
                                               : std::optional<std::string>("");
        if (!value || !message) return refuse(ErrorCode::InvalidRequest, "setStatus needs status (0..6)", type);
        status = chat.setOnlineStatus(id, static_cast<int>(*value), *message);
    } else if (type == "addFriends" || type == "removeFriends") {
        auto ids = wire::textListField(msg, "users", kMaxListItems, kMaxIdText);
        if (!ids) return refuse(ErrorCode::InvalidRequest, type + " needs users []", type);
        status = type == "addFriends" ? chat.addFriends(id, *ids) : chat.removeFriends(id, *ids);
    } else if (type == "pm") {
        auto to = wire::text(msg, "to", kMaxIdText);
        auto message = wire::text(msg, "message", kMaxMessageText, true);
        if (!to || !message) return refuse(ErrorCode::InvalidRequest, "pm needs to and message", type);
        status = chat.sendPrivateMessage(id, *to, *message);
    } else if (type == "bye") {
        return closeNow(websocket::close_code::normal, "bye");
    } else {
        return refuse(ErrorCode::InvalidRequest, "unknown message type", type);
    }
    if (!status) refuse(status.error().code, status.error().message, type);
}

void ChatSession::deliver(core::ChatMessage message) {
    const bool bye = std::holds_alternative<core::chat::Disconnected>(message);
    sendNow(std::make_shared<const std::string>(wire::encode(message)));
    if (bye) {
        connection_.reset();
        closeNow(websocket::close_code::going_away, "disconnected by the server");
    }
}

void ChatSession::onOpen() { context_.sessions.add(shared_from_this()); }

void ChatSession::onShutdown() {
    if (connection_) {
        // The service tells the others in the room and answers with a goodbye, which closes.
        auto id = *connection_;
        connection_.reset();
        context_.services.chat().disconnect(id, true);
    } else {
        closeNow(websocket::close_code::going_away, "server is shutting down");
    }
}

void ChatSession::onClosed() {
    context_.sessions.remove(this);
    if (connection_) {
        context_.services.chat().disconnect(*connection_, false);
        connection_.reset();
    }
}

}  // namespace ludo::server
