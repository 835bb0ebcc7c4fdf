// The realtime client over the in-process room service. Commands run at once; everything the
// service sends back is queued per connection (in order, with the device's latency) and turned
// into state changes, listener callbacks and events from poll().
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "platform/ListenerList.h"
#include "platform/Realtime.h"
#include "platform/inproc/DeliveryQueue.h"
#include "server/core/Services.h"

namespace ludo::inproc {

class InprocRealtime final : public IRealtime {
public:
    InprocRealtime(std::shared_ptr<core::Services> services, LatencyOptions latency);
    ~InprocRealtime() override;

    void connect(const RealtimeAuth& auth, const std::string& applicationId,
                 const std::string& gameVersion) override;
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
    void flush() override {}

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
    using Queue = DeliveryQueue<RealtimeMessage>;
    struct Lookup {
        std::function<void(const RoomInfo&)> onFound;
        std::function<void(const ServiceError&)> onError;
    };

    // Runs a command on the service; a refusal (not connected, bad sizes) is only logged.
    template <class Fn>
    void command(const char* what, Fn&& fn);
    void deliver(RealtimeMessage& message);
    template <class Fn>
    void notify(Fn&& fn) { listeners_.notify(std::forward<Fn>(fn)); }

    std::shared_ptr<core::Services> services_;
    std::shared_ptr<Queue> queue_;
    core::ConnectionId connection_ = 0;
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
};

}  // namespace ludo::inproc
