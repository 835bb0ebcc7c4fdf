// The realtime client as both transports share it: the one state machine that turns what the
// service says (RealtimeMessage) into the client's view of the room (players, master,
// properties, flags), the lobby list, lookups, and the listener and event-handler calls, and
// the one place where the game's requests become commands. A transport (in process, over the
// network) only connects, moves commands to the service and hands back what arrives, in order.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>

#include "base/Listeners.h"
#include "platform/CheckedDiceClient.h"
#include "platform/ListenerList.h"
#include "platform/Realtime.h"
#include "protocol/RealtimeMessages.h"

namespace ludo {

class RealtimeClient : public IRealtime {
public:
    bool isConnected() const override { return connected_; }
    bool isInLobby() const override { return inLobby_; }
    bool isInRoom() const override { return room_.has_value(); }
    bool isReconnecting() const override { return reconnecting_; }
    std::vector<int> codesSentAgain() const override { return sentAgain_; }

    void setNickName(const std::string& nickName) override;
    const std::string& nickName() const override { return nickName_; }
    int localActorNumber() const override { return localActor_; }

    void setBackgroundTimeout(double seconds) override { backgroundTimeout_ = seconds; }
    double backgroundTimeout() const override { return backgroundTimeout_; }

    void joinLobby() override;
    void leaveLobby() override;
    const std::vector<RoomInfo>& roomList() const override { return roomList_; }
    void findRoom(const std::string& name, std::function<void(const RoomInfo&)> onFound,
                  std::function<void(const ServiceError&)> onError) override;

    void joinRandomRoom(const RoomProperties& expected, int maxPlayers) override;
    void createRoom(const std::string& name, const RoomOptions& options) override;
    void joinRandomOrCreateRoom(const RoomProperties& expected, int maxPlayers, const RoomOptions& options) override;
    void joinRoom(const std::string& name) override;
    void leaveRoom() override;

    const RealtimeRoom* currentRoom() const override { return room_ ? &*room_ : nullptr; }
    bool isMasterClient() const override;
    void setRoomOpen(bool open) override;
    void setRoomVisible(bool visible) override;
    void setRoomProperties(const RoomProperties& properties) override;

    void addListener(IRealtimeListener& listener) override { listeners_.add(listener); }
    void removeListener(IRealtimeListener& listener) override { listeners_.remove(listener); }

    void raiseEvent(int code, EventPayload payload) override;
    int addEventHandler(std::function<void(const RealtimeEvent&)> handler) override;
    void removeEventHandler(int id) override { handlers_.remove(id); }

    void setCheckedDiceSupported(bool on) override { checkedDiceSupported_ = on; }
    ICheckedDice* checkedDice() override { return checkedDiceSupported_ ? &dice_ : nullptr; }

protected:
    // Whether a command can go now (a connection is open and not closing).
    virtual bool canSend() const = 0;
    // Moves one command to the service; `what` names it for a log line.
    virtual void send(const std::string& what, RealtimeCommand command) = 0;

    // Applies one message from the service, in arrival order: state first, then callbacks.
    void receive(RealtimeMessage& message);
    // What the hello lists among its features.
    std::vector<std::string> features() const;
    // The account name the connection authenticates as, which the service publishes as the nick.
    void connecting(const std::string& userName) { nickName_ = userName; }

    // The transport lost its connection while in a room and is coming back: the room stays,
    // events raised meanwhile wait. Listeners hear onReconnecting once.
    void reconnecting();
    // What a fresh connection sends after its hello to take the seat back.
    std::optional<RealtimeCommand> rejoinCommand() const;

private:
    struct Lookup {
        std::function<void(const RoomInfo&)> onFound;
        std::function<void(const ServiceError&)> onError;
    };
    void command(const std::string& what, RealtimeCommand command);
    template <class Fn>
    void notify(Fn&& fn) { listeners_.notify(std::forward<Fn>(fn)); }

    // The events this client raised in its room, numbered from 0; the newest are kept so that
    // those the service never received (lost in a cut) can be sent again after a rejoin.
    struct SentEvent {
        std::uint64_t index = 0;
        rtc::RaiseEvent event;
    };
    void resendAfterRejoin(std::uint64_t accepted);
    void leftRoomState();

    bool connected_ = false;
    bool reconnecting_ = false;
    std::uint64_t lastSeq_ = 0;  // the last entry of the room's stream applied here
    std::uint64_t eventsRaised_ = 0;
    std::deque<SentEvent> sent_;
    std::vector<int> sentAgain_;
    bool inLobby_ = false;
    std::optional<RealtimeRoom> room_;
    int localActor_ = -1;
    std::string nickName_;
    std::vector<RoomInfo> roomList_;
    ListenerList<IRealtimeListener> listeners_;
    Listeners<const RealtimeEvent&> handlers_;
    std::map<std::uint64_t, Lookup> lookups_;
    std::uint64_t nextLookup_ = 1;
    double backgroundTimeout_ = 10;
    bool checkedDiceSupported_ = true;
    CheckedDiceClient dice_{[this](int code, EventPayload payload) { raiseEvent(code, std::move(payload)); }};
};

}  // namespace ludo
