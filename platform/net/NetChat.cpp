// The chat client over WebSocket.
#include "platform/net/NetChat.h"

#include <boost/asio/post.hpp>

#include "base/Log.h"
#include "protocol/ChatCodec.h"

namespace ludo::net {

// Carries chat messages between the ChatClient base and one WebSocket connection. connect()
// creates the socket client, service() runs its context, and the two handlers feed decoded
// messages and the final disconnection to receive(). ws_ is set from connect() until onClosed(),
// and a second connect() in between is ignored.
NetChat::NetChat(NetOptions options) : options_(std::move(options)) {}
NetChat::~NetChat() = default;

void NetChat::connect(const ChatAuth& auth, const std::string& applicationId, const std::string& appVersion) {
    if (ws_) {
        log("Chat connect ignored: already connected");
        return;
    }
    WsClient::Handlers handlers;
    handlers.onMessage = [this](const std::string& text) { onMessage(text); };
    handlers.onClosed = [this](const WsCloseInfo& info) { onClosed(info); };
    ws_ = std::make_unique<WsClient>(ioc_, options_, "/v1/chat", std::move(handlers));
    ws_->send(codec::encode(chatc::Hello{auth, applicationId, appVersion}));
    ws_->start();
    connecting(auth);
}

void NetChat::disconnect() {
    if (!ws_) return;
    // Set before closing, so that onClosed() does not log a requested close as a lost connection.
    setState(ChatState::Disconnecting);
    ws_->close();
}

bool NetChat::send(const std::string&, ChatCommand command) {
    ws_->send(codec::encode(command));
    return true;
}

void NetChat::onMessage(const std::string& text) {
    auto message = codec::decodeChatMessage(text);
    if (!message) {
        log("Chat " + message.error().message);
        return;
    }
    // The server says goodbye before it closes; the closing itself reports the disconnection.
    if (std::holds_alternative<chat::Disconnected>(message.value())) {
        log("Chat closed by the server");
        return;
    }
    receive(message.value());
}

void NetChat::onClosed(const WsCloseInfo& info) {
    if (!info.failure.empty() && state() != ChatState::Disconnecting) log("Chat connection lost: " + info.failure);
    // This runs inside a handler of the WsClient, so its destruction is put off to a later turn of
    // the context. ws_ is empty at once, which lets connect() start anew.
    if (ws_) boost::asio::post(ioc_, [dead = std::shared_ptr<WsClient>(std::move(ws_))] {});
    ChatMessage gone = chat::Disconnected{};
    receive(gone);
}

void NetChat::service() {
    ioc_.poll();
    ioc_.restart();
}

}  // namespace ludo::net
