// One recorder for every test of the realtime and chat clients, whatever the transport: each
// callback and each received event becomes one line, in the order they came, so a test checks
// order across kinds ("ev 50 from 2: 3;1" before "playerLeft 2"). The typed lists keep what a
// test wants to inspect further.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/Chat.h"
#include "platform/Realtime.h"

namespace ludo::testsupport {

// Turns callbacks from the realtime and chat clients into short text lines in one shared list, so
// their relative order can be compared directly. Realtime events come in through the handler that
// attach() sets, the other callbacks through the two listener interfaces. Where a line drops
// detail, such as the error behind a failure or the cause of a disconnect, a typed list beside it
// keeps the value. Nothing is cleared in between, so checks see the whole history since
// construction.
inline std::string payloadText(const EventPayload& p) {
    if (auto i = std::get_if<int>(&p)) return std::to_string(*i);
    if (auto s = std::get_if<std::string>(&p)) return *s;
    return "-";
}

// The cases have no default, so a compiler that warns about switches can point out a new cause.
// The "?" is for a value outside those listed.
inline std::string causeName(DisconnectCause c) {
    switch (c) {
        case DisconnectCause::DisconnectByClient: return "byClient";
        case DisconnectCause::BackgroundTimeout: return "backgroundTimeout";
        case DisconnectCause::AuthenticationFailed: return "authenticationFailed";
        case DisconnectCause::ServerDisconnect: return "serverDisconnect";
        case DisconnectCause::ConnectionLost: return "connectionLost";
    }
    return "?";
}

struct ServiceRecorder : IRealtimeListener, IChatListener {
    std::vector<std::string> lines;
    std::vector<RealtimeEvent> events;
    std::vector<ServiceError> failures;
    std::vector<DisconnectCause> disconnects;
    std::vector<std::pair<std::string, std::string>> privateMessages;  // sender, message
    std::vector<std::pair<std::string, int>> statuses;
    bool chatConnected = false;

    // Compares whole lines: "playerLeft 2" does not match a recorded "playerLeft 21", whereas
    // starting("playerLeft 2") would return it.
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    // Lines that start with the prefix, in order.
    std::vector<std::string> starting(const std::string& prefix) const {
        std::vector<std::string> out;
        // rfind with position 0 can only match at the start of the line, which makes it a prefix
        // test.
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    // Hands every event of the client to this recorder too.
    void attach(IRealtime& realtime) {
        // The client is given a reference to this recorder and a handler that captures this. The
        // recorder must therefore stay where it is and outlive any further calls from the client.
        realtime.addListener(*this);
        realtime.addEventHandler([this](const RealtimeEvent& e) { event(e); });
    }
    // Code 7 from sender 1 with the number 4 as payload gives "ev 7 from 1: 4"; a payload that is
    // neither number nor text shows as "-".
    void event(const RealtimeEvent& e) {
        events.push_back(e);
        lines.push_back("ev " + std::to_string(e.code) + " from " + std::to_string(e.sender) + ": " + payloadText(e.payload));
    }

    void onConnectedToMaster() override { lines.push_back("connected"); }
    void onJoinedLobby() override { lines.push_back("joinedLobby"); }
    void onLeftLobby() override { lines.push_back("leftLobby"); }
    // Only the number of rooms is kept, so two updates with different rooms but the same count
    // give equal lines.
    void onRoomListUpdate(const std::vector<RoomInfo>& rooms) override { lines.push_back("roomList " + std::to_string(rooms.size())); }
    void onJoinRandomFailed(const ServiceError& e) override { failed("joinRandomFailed", e); }
    void onCreatedRoom() override { lines.push_back("createdRoom"); }
    void onCreateRoomFailed(const ServiceError& e) override { failed("createFailed", e); }
    void onJoinedRoom() override { lines.push_back("joinedRoom"); }
    void onJoinRoomFailed(const ServiceError& e) override { failed("joinFailed", e); }
    void onPlayerEnteredRoom(const RealtimePlayer& p) override { lines.push_back("playerEntered " + std::to_string(p.actorNumber)); }
    void onPlayerLeftRoom(const RealtimePlayer& p) override { lines.push_back("playerLeft " + std::to_string(p.actorNumber)); }
    void onMasterClientSwitched(const RealtimePlayer& p) override { lines.push_back("master " + std::to_string(p.actorNumber)); }
    void onLeftRoom() override { lines.push_back("leftRoom"); }
    void onRoomPropertiesUpdate(const RoomProperties& changed) override {
        std::string line = "props";
        // Each entry adds a space, the key and the value, in the order in which the container
        // yields them. A change of a to 1 and b to "x" can give "props a=1 b=x"; no changes leave
        // just "props".
        for (const auto& [k, v] : changed) line += " " + k + "=" + (std::holds_alternative<int>(v) ? std::to_string(std::get<int>(v)) : std::get<std::string>(v));
        lines.push_back(line);
    }
    void onReconnecting() override { lines.push_back("reconnecting"); }
    void onReconnected() override { lines.push_back("reconnected"); }
    void onPlayerReconnecting(const RealtimePlayer& p) override { lines.push_back("playerReconnecting " + std::to_string(p.actorNumber)); }
    void onPlayerReconnected(const RealtimePlayer& p) override { lines.push_back("playerBack " + std::to_string(p.actorNumber)); }
    // The realtime client's disconnect, told apart from the chat one by its parameter. The line
    // omits the cause, which is at the same position in disconnects as this line is among the
    // "disconnected" lines.
    void onDisconnected(DisconnectCause cause) override {
        disconnects.push_back(cause);
        lines.push_back("disconnected");
    }

    // The "chat" prefix keeps this apart from the realtime "connected" line in the shared list.
    void onConnected() override {
        chatConnected = true;
        lines.push_back("chat connected");
    }
    void onDisconnected() override {
        chatConnected = false;
        lines.push_back("chat disconnected");
    }
    // Counts the channels asked for; the per-channel results are ignored, so a refused channel is
    // counted as well.
    void onSubscribed(const std::vector<std::string>& channels, const std::vector<bool>&) override {
        lines.push_back("subscribed " + std::to_string(channels.size()));
    }
    void onPrivateMessage(const std::string& sender, const std::string& message, const std::string&) override {
        privateMessages.emplace_back(sender, message);
        lines.push_back("pm from " + sender + ": " + message);
    }
    void onStatusUpdate(const std::string& user, int status, bool, const std::string&) override {
        statuses.emplace_back(user, status);
        lines.push_back("status " + user + " " + std::to_string(status));
    }

private:
    // All three kinds of failure share one list, so the nth failure line belongs to the nth entry
    // of failures.
    void failed(const char* what, const ServiceError& e) {
        failures.push_back(e);
        lines.push_back(what);
    }
};

}  // namespace ludo::testsupport
