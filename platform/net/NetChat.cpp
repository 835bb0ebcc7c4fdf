// The chat client over WebSocket.
#include "platform/net/NetChat.h"

#include <boost/asio/post.hpp>

#include <algorithm>

#include "base/Log.h"
#include "protocol/ChatCodec.h"
#include "protocol/RealtimeCodec.h"

namespace ludo::net {

using codec::Json;

NetChat::NetChat(NetOptions options) : options_(std::move(options)) {}
NetChat::~NetChat() = default;


void NetChat::setState(ChatState state) {
    if (state_ == state) return;
    state_ = state;
    notify([state](IChatListener& l) { l.onChatStateChange(state); });
}

void NetChat::connect(const ChatAuth& auth, const std::string& applicationId, const std::string& appVersion) {
    if (ws_) {
        log("Chat connect ignored: already connected");
        return;
    }
    userId_ = auth.userId.empty() ? auth.userName : auth.userId;
    WsClient::Handlers handlers;
    handlers.onMessage = [this](const std::string& text) { onMessage(text); };
    handlers.onClosed = [this](const WsCloseInfo& info) { onClosed(info); };
    ws_ = std::make_unique<WsClient>(ioc_, options_, "/v1/chat", std::move(handlers));
    ws_->send(codec::encode(chatc::Hello{auth, applicationId, appVersion}));
    ws_->start();
    setState(ChatState::Connecting);
}

void NetChat::disconnect() {
    if (!ws_) return;
    setState(ChatState::Disconnecting);
    ws_->close();
}

bool NetChat::send(const char* what, std::string text) {
    if (!ws_ || state_ != ChatState::Connected) {
        log(std::string("Chat ") + what + " ignored: not connected");
        return false;
    }
    ws_->send(std::move(text));
    return true;
}

bool NetChat::subscribe(const std::vector<std::string>& channels) {
    return send("subscribe", codec::encode(ChatCommand{chatc::Subscribe{channels}}));
}

bool NetChat::unsubscribe(const std::vector<std::string>& channels) {
    return send("unsubscribe", codec::encode(ChatCommand{chatc::Unsubscribe{channels}}));
}

bool NetChat::setOnlineStatus(int status, const std::string& message) {
    return send("set status", codec::encode(ChatCommand{chatc::SetStatus{status, message}}));
}

bool NetChat::addFriends(const std::vector<std::string>& userIds) {
    return send("add friends", codec::encode(ChatCommand{chatc::AddFriends{userIds}}));
}

bool NetChat::removeFriends(const std::vector<std::string>& userIds) {
    return send("remove friends", codec::encode(ChatCommand{chatc::RemoveFriends{userIds}}));
}

bool NetChat::sendPrivateMessage(const std::string& target, const std::string& message) {
    return send("private message", codec::encode(ChatCommand{chatc::PrivateMessage{target, message}}));
}

void NetChat::addListener(IChatListener& listener) { listeners_.add(listener); }

void NetChat::removeListener(IChatListener& listener) { listeners_.remove(listener); }

namespace {
std::vector<std::string> texts(const Json& v) {
    std::vector<std::string> out;
    if (v.is_array())
        for (const auto& s : v)
            if (s.is_string()) out.push_back(s.get<std::string>());
    return out;
}
std::string text(const Json& m, const char* key) {
    auto it = m.find(key);
    return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

void NetChat::onMessage(const std::string& raw) {
    Json m = Json::parse(raw, nullptr, false);
    if (!m.is_object() || !m.contains("t") || !m["t"].is_string()) {
        log("Chat message ignored: not a typed JSON object");
        return;
    }
    const std::string type = m["t"].get<std::string>();
    if (type == "connected") {
        setState(ChatState::Connected);
        notify([](IChatListener& l) { l.onConnected(); });
    } else if (type == "subscribed") {
        auto channels = texts(m.value("channels", Json::array()));
        std::vector<bool> results;
        if (m.contains("results") && m["results"].is_array())
            for (const auto& r : m["results"]) results.push_back(r.is_boolean() && r.get<bool>());
        notify([&](IChatListener& l) { l.onSubscribed(channels, results); });
    } else if (type == "unsubscribed") {
        auto channels = texts(m.value("channels", Json::array()));
        notify([&](IChatListener& l) { l.onUnsubscribed(channels); });
    } else if (type == "status") {
        auto status = m.value("status", Json(0));
        if (!status.is_number_integer()) return;
        std::string user = text(m, "user");
        bool gotMessage = m.value("gotMessage", Json(false)).is_boolean() && m.value("gotMessage", false);
        std::string message = text(m, "message");
        int code = status.get<int>();
        notify([&](IChatListener& l) { l.onStatusUpdate(user, code, gotMessage, message); });
    } else if (type == "pm") {
        std::string from = text(m, "from"), message = text(m, "message"), channel = text(m, "channel");
        notify([&](IChatListener& l) { l.onPrivateMessage(from, message, channel); });
    } else if (type == "bye") {
        log("Chat closed by the server");
    } else if (type == "error") {
        log("Chat request refused: " + codec::error(m).message);
    } else {
        log("Chat message of unknown type ignored: " + type);
    }
}

void NetChat::onClosed(const WsCloseInfo& info) {
    if (!info.failure.empty() && state_ != ChatState::Disconnecting) log("Chat connection lost: " + info.failure);
    if (ws_) boost::asio::post(ioc_, [dead = std::shared_ptr<WsClient>(std::move(ws_))] {});
    setState(ChatState::Disconnected);
    notify([](IChatListener& l) { l.onDisconnected(); });
}

void NetChat::service() {
    ioc_.poll();
    ioc_.restart();
}

}  // namespace ludo::net
