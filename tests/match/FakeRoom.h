// A realtime room for match tests: members in one process, events delivered between frames in
// sending order after a fixed delay, departures reported to the others. Small on purpose: the
// match controller needs only events, the member list and departures.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/DeviceServices.h"
#include "platform/Realtime.h"

namespace ludo::test {

// Stands in for the realtime service inside one process. A FakeRoom holds the member list and a
// single queue of pending items; each FakeRealtime is one client's view of it, sending into that
// queue and taking out its own items when polled. Time comes from a function given by the test, so
// delays follow the test's clock.
class FakeRealtime;

class FakeRoom {
public:
    // The clock is read when an item is queued and again when it is polled. At the default
    // latency, an item queued at 2.00 is delivered by the first poll from 2.05 on.
    explicit FakeRoom(std::function<double()> now, double latency = 0.05) : now_(std::move(now)), latency_(latency) {}

    // Joins a client; its actor number is its joining order from 1.
    std::unique_ptr<FakeRealtime> join(const std::string& nick);
    // Takes the client off the member list and queues a departure for the others; the client
    // object itself stays alive.
    void leave(FakeRealtime& client);
    // Sends an event as the given actor whatever its payload claims (forgery tests).
    void sendAs(int actor, int code, EventPayload payload);

    // Shared by all clients: currentRoom() hands out a pointer to this one object, so a departure
    // shows in the list at once, before its notice is delivered.
    RealtimeRoom room;
    double latency() const { return latency_; }

private:
    friend class FakeRealtime;
    // One delivery to one actor. isLeave selects which part counts: who for a departure, event
    // otherwise.
    struct Item {
        double due;
        int to;
        bool isLeave;
        RealtimeEvent event;
        RealtimePlayer who;
    };
    void post(int from, int code, EventPayload payload);
    // Not owned. It keeps clients that have left until they are destroyed, so senders also check
    // inRoom_.
    std::vector<FakeRealtime*> members_;
    std::deque<Item> queue_;
    std::function<double()> now_;
    double latency_;
    int nextActor_ = 1;
};

// Events, departures and room state work; connection, lobby and matchmaking calls do nothing, as a
// client is in its room from construction.
class FakeRealtime : public IRealtime {
public:
    FakeRealtime(FakeRoom& room, std::string nick, int actor) : room_(&room), nick_(std::move(nick)), actor_(actor) {}
    ~FakeRealtime() override;

    void connect(const RealtimeAuth&, const std::string&, const std::string&) override {}
    void disconnect() override {}
    bool isConnected() const override { return true; }
    bool isInLobby() const override { return false; }
    bool isInRoom() const override { return inRoom_; }
    void setNickName(const std::string&) override {}
    const std::string& nickName() const override { return nick_; }
    // Becomes -1 after leaving, while actor() keeps the number.
    int localActorNumber() const override { return inRoom_ ? actor_ : -1; }
    void setBackgroundTimeout(double s) override { timeout_ = s; }
    double backgroundTimeout() const override { return timeout_; }
    void setApplicationPaused(bool) override {}
    void flush() override {}
    void joinLobby() override {}
    void leaveLobby() override {}
    const std::vector<RoomInfo>& roomList() const override { return rooms_; }
    // Neither callback is ever called, so code that waits for an answer would wait forever.
    void findRoom(const std::string&, std::function<void(const RoomInfo&)>,
                  std::function<void(const ServiceError&)>) override {}
    void joinRandomRoom(const RoomProperties&, int) override {}
    void createRoom(const std::string&, const RoomOptions&) override {}
    void joinRoom(const std::string&) override {}
    void leaveRoom() override;
    const RealtimeRoom* currentRoom() const override { return inRoom_ ? &room_->room : nullptr; }
    bool isMasterClient() const override { return false; }
    void setRoomOpen(bool) override {}
    void setRoomVisible(bool) override {}
    void setRoomProperties(const RoomProperties&) override {}
    void addListener(IRealtimeListener& l) override { listeners_.push_back(&l); }
    void removeListener(IRealtimeListener& l) override { std::erase(listeners_, &l); }
    void raiseEvent(int code, EventPayload payload) override;
    // Returns the key it stored under, then advances: the first handler gets 1, the next 2. Ids
    // are not reused after removal.
    int addEventHandler(std::function<void(const RealtimeEvent&)> h) override {
        handlers_[nextHandler_] = std::move(h);
        return nextHandler_++;
    }
    void removeEventHandler(int id) override { handlers_.erase(id); }
    void poll() override;

    int actor() const { return actor_; }
    std::vector<std::pair<int, EventPayload>> sent;  // what this client raised

private:
    friend class FakeRoom;
    void deliver(const FakeRoom::Item& item);
    FakeRoom* room_;
    std::string nick_;
    int actor_;
    bool inRoom_ = true;
    double timeout_ = 300;
    std::vector<RoomInfo> rooms_;
    std::vector<IRealtimeListener*> listeners_;
    // Ordered by id, so handlers run in the order they were added.
    std::map<int, std::function<void(const RealtimeEvent&)>> handlers_;
    int nextHandler_ = 1;
};

}  // namespace ludo::test
