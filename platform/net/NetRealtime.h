// The realtime client over WebSocket (/v1/realtime). Commands become JSON messages; what the
// server sends becomes state changes, listener callbacks and events, all from poll(). A lost
// connection reports onDisconnected. While the application is paused longer than the
// background allowance, the client disconnects (BackgroundTimeout).
#pragma once

#include <boost/asio/io_context.hpp>

#include <map>
#include <memory>
#include <optional>

#include "platform/ListenerList.h"
#include "platform/DeviceServices.h"
#include "platform/Realtime.h"
#include "platform/net/NetOptions.h"
#include "platform/net/WsClient.h"

namespace ludo::net {

class NetRealtime final : public IRealtime {
public:
    explicit NetRealtime(NetOptions options);
    ~NetRealtime() override;

    void connect(const RealtimeAuth& auth, const std::string& applicationId, const std::string& gameVersion) override;
    void disconnect() override;
    bool isConnected() const override { return connected_; }
    bool isInLobby() const override { return inLobby_; }
    bool isInRoom() const override { return room_.has_value(); }

    void setNickName(const std::string& nickName) override;
    const std::string& nickName() const override { return nickName_; }
    int localActorNumber() const override { return localActor_; }

    void setBackgroundTimeout(double seconds) override { backgroundTimeout_ = seconds; }
    double backgroundTimeout() const override { return backgroundTimeout_; }
    void setApplicationPaused(bool paused) override;
    void flush() override;

    void joinLobby() override;
    void leaveLobby() override;
    const std::vector<RoomInfo>& roomList() const override { return roomList_; }
    void findRoom(const std::string& name, std::function<void(const RoomInfo&)> onFound,
                  std::function<void(const ServiceError&)> onError) override;

    void joinRandomRoom(const RoomProperties& expected, int maxPlayers) override;
    void createRoom(const std::string& name, const RoomOptions& options) override;
    void joinRoom(const std::string& name) override;
    void leaveRoom() override;

    const RealtimeRoom* currentRoom() const override { return room_ ? &*room_ : nullptr; }
    bool isMasterClient() const override;
    void setRoomOpen(bool open) override;
    void setRoomVisible(bool visible) override;
    void setRoomProperties(const RoomProperties& properties) override;

    void addListener(IRealtimeListener& listener) override;
    void removeListener(IRealtimeListener& listener) override;

    void raiseEvent(int code, EventPayload payload) override;
    int addEventHandler(std::function<void(const RealtimeEvent&)> handler) override;
    void removeEventHandler(int id) override;

    void poll() override;

private:
    struct Lookup {
        std::function<void(const RoomInfo&)> onFound;
        std::function<void(const ServiceError&)> onError;
    };

    double now() const;
    void send(const std::string& what, std::string text);
    void onMessage(const std::string& text);
    void onClosed(const WsCloseInfo& info);
    void reportDisconnected(DisconnectCause cause);
    template <class Fn>
    void notify(Fn&& fn) { listeners_.notify(std::forward<Fn>(fn)); }

    NetOptions options_;
    boost::asio::io_context ioc_{1};
    std::unique_ptr<WsClient> ws_;
    bool connected_ = false;
    bool inLobby_ = false;
    std::optional<RealtimeRoom> room_;
    int localActor_ = -1;
    std::string nickName_;
    std::vector<RoomInfo> roomList_;
    ListenerList<IRealtimeListener> listeners_;
    EventHandlerList handlers_;
    std::map<std::uint64_t, Lookup> lookups_;
    std::uint64_t nextLookup_ = 1;
    double backgroundTimeout_ = 10;
    std::optional<double> pausedAt_;
    std::optional<DisconnectCause> closingCause_;  // why we are closing, once we decided to
};

}  // namespace ludo::net
