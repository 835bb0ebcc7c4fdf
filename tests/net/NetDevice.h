// One player's network clients for the end-to-end tests, with a recording listener, and a
// pump that polls every client until a condition holds (bounded by a generous time-out, so a
// loaded machine slows the test down rather than failing it).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/NetBackend.h"
#include "platform/net/NetChat.h"
#include "platform/net/NetRealtime.h"

namespace ludo::nettest {

struct Recorder : IRealtimeListener, IChatListener {
    std::vector<std::string> lines;  // "connected", "joinedRoom", "playerLeft 2", ...
    std::vector<RealtimeEvent> events;
    std::vector<ServiceError> failures;
    std::vector<DisconnectCause> disconnects;
    std::vector<std::pair<std::string, std::string>> privateMessages;  // sender, message
    std::vector<std::pair<std::string, int>> statuses;
    bool chatConnected = false;

    bool has(const std::string& line) const;

    void onConnectedToMaster() override { lines.push_back("connected"); }
    void onJoinedLobby() override { lines.push_back("joinedLobby"); }
    void onJoinRandomFailed(const ServiceError& e) override { failures.push_back(e); lines.push_back("joinRandomFailed"); }
    void onCreatedRoom() override { lines.push_back("createdRoom"); }
    void onCreateRoomFailed(const ServiceError& e) override { failures.push_back(e); lines.push_back("createFailed"); }
    void onJoinedRoom() override { lines.push_back("joinedRoom"); }
    void onJoinRoomFailed(const ServiceError& e) override { failures.push_back(e); lines.push_back("joinFailed"); }
    void onPlayerEnteredRoom(const RealtimePlayer& p) override { lines.push_back("playerEntered " + std::to_string(p.actorNumber)); }
    void onPlayerLeftRoom(const RealtimePlayer& p) override { lines.push_back("playerLeft " + std::to_string(p.actorNumber)); }
    void onMasterClientSwitched(const RealtimePlayer& p) override { lines.push_back("master " + std::to_string(p.actorNumber)); }
    void onLeftRoom() override { lines.push_back("leftRoom"); }
    void onDisconnected(DisconnectCause cause) override { disconnects.push_back(cause); lines.push_back("disconnected"); }

    void onConnected() override { chatConnected = true; }
    void onDisconnected() override { chatConnected = false; }
    void onPrivateMessage(const std::string& sender, const std::string& message, const std::string&) override {
        privateMessages.emplace_back(sender, message);
    }
    void onStatusUpdate(const std::string& user, int status, bool, const std::string&) override {
        statuses.emplace_back(user, status);
    }
};

class NetDevice {
public:
    explicit NetDevice(const std::string& serverAddress, std::function<double()> timeSource = {});
    ~NetDevice();

    // Logs in with a custom id, takes a token and connects realtime and chat; false on failure.
    bool goOnline(const std::string& customId);

    void poll();
    net::NetBackend& backend() { return *backend_; }
    net::NetRealtime& realtime() { return *realtime_; }
    net::NetChat& chat() { return *chat_; }
    const std::string& accountId() const { return accountId_; }
    const std::string& token() const { return token_; }
    Recorder& rec() { return rec_; }
    // Drops the realtime client without a goodbye, like a device that vanished.
    void dropRealtime();

private:
    net::NetOptions options_;
    std::unique_ptr<net::NetBackend> backend_;
    std::unique_ptr<net::NetRealtime> realtime_;
    std::unique_ptr<net::NetChat> chat_;
    Recorder rec_;
    std::string accountId_;
    std::string token_;
};

// Polls the devices until cond() holds or the time-out passes; true when it held.
bool pumpUntil(std::vector<NetDevice*> devices, const std::function<bool()>& cond, double timeoutSeconds = 30);

}  // namespace ludo::nettest
