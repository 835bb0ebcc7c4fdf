// The realtime service as the game sees it: rooms of players and numbered events between them.
// Every callback and every received event is delivered on the main thread between frames.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/CheckedDice.h"
#include "platform/DeviceServices.h"
#include "protocol/RealtimeTypes.h"
#include "protocol/ServiceError.h"

namespace ludo {

// Room and connection callbacks. Every method has an empty default, so a listener overrides
// only what it handles. Several listeners may be registered; each sees every callback.
class IRealtimeListener {
public:
    virtual ~IRealtimeListener() = default;

    virtual void onConnectedToMaster() {}  // after connect, and again after leaving a room
    virtual void onJoinedLobby() {}
    virtual void onLeftLobby() {}          // also when entering a room, which leaves the lobby
    virtual void onRoomListUpdate(const std::vector<RoomInfo>& /*rooms*/) {}
    virtual void onJoinRandomFailed(const ServiceError& /*error*/) {}
    virtual void onCreatedRoom() {}        // followed at once by onJoinedRoom
    virtual void onCreateRoomFailed(const ServiceError& /*error*/) {}
    virtual void onJoinedRoom() {}
    virtual void onJoinRoomFailed(const ServiceError& /*error*/) {}
    virtual void onPlayerEnteredRoom(const RealtimePlayer& /*player*/) {}
    virtual void onPlayerLeftRoom(const RealtimePlayer& /*player*/) {}
    virtual void onMasterClientSwitched(const RealtimePlayer& /*newMaster*/) {}
    virtual void onLeftRoom() {}           // followed by onConnectedToMaster
    virtual void onRoomPropertiesUpdate(const RoomProperties& /*changed*/) {}
    virtual void onDisconnected(DisconnectCause /*cause*/) {}
    // This device's connection was cut while in a room: the client is coming back on its own
    // (the room, the players and one's own events are kept meanwhile). Either onReconnected
    // follows when the seat is back, and then at once every missed entry, applied as it would
    // have been live; or onDisconnected(ConnectionLost) when the seat could not be taken back.
    virtual void onReconnecting() {}
    virtual void onReconnected() {}
    // Another member's connection was cut; the service holds his seat for a while. Either
    // onPlayerReconnected or the usual onPlayerLeftRoom follows.
    virtual void onPlayerReconnecting(const RealtimePlayer& /*player*/) {}
    virtual void onPlayerReconnected(const RealtimePlayer& /*player*/) {}
};

// Polled once per frame by the device (IPolledService), so answers land between frames.
class IRealtime : public IPolledService {
public:
    virtual ~IRealtime() = default;

    // --- connection --------------------------------------------------------------------------
    // Starts connecting; onConnectedToMaster or onDisconnected(AuthenticationFailed) follows.
    // Rooms are shared only between clients of the same application id and game version.
    virtual void connect(const RealtimeAuth& auth, const std::string& applicationId,
                         const std::string& gameVersion) = 0;
    virtual void disconnect() = 0;
    virtual bool isConnected() const = 0;       // connected (master, lobby or room)
    virtual bool isInLobby() const = 0;
    virtual bool isInRoom() const = 0;
    // The connection was cut and the client is taking its seat back (isInRoom() stays true).
    virtual bool isReconnecting() const { return false; }
    // The codes of the events sent again after the last rejoin: raised here but never received
    // by the service before the seat was taken back (lost in the cut, or raised meanwhile).
    virtual std::vector<int> codesSentAgain() const { return {}; }

    // The service publishes the authenticated user id as the nick name; setting any other name
    // is ignored with a log line, so nobody can pose as another player.
    virtual void setNickName(const std::string& nickName) = 0;
    virtual const std::string& nickName() const = 0;
    virtual int localActorNumber() const = 0;   // -1 outside a room

    // How long the connection survives while the application is paused (in the background).
    virtual void setBackgroundTimeout(double seconds) = 0;
    virtual double backgroundTimeout() const = 0;
    // The device reports the application leaving (true) or returning to (false) the foreground.
    virtual void setApplicationPaused(bool paused) = 0;
    // Sends queued outgoing commands now rather than at the next poll.
    virtual void flush() = 0;

    // --- lobby -------------------------------------------------------------------------------
    virtual void joinLobby() = 0;
    virtual void leaveLobby() = 0;
    // The lobby's list as last reported: visible rooms the service named itself. Rooms created
    // with a chosen name (private codes) are never listed; find them with findRoom.
    virtual const std::vector<RoomInfo>& roomList() const = 0;
    // Looks a room up by its exact name (case-sensitive). Fails with RoomNotFound.
    virtual void findRoom(const std::string& name, std::function<void(const RoomInfo&)> onFound,
                          std::function<void(const ServiceError&)> onError) = 0;

    // --- rooms -------------------------------------------------------------------------------
    // Joins a random open, visible room with a free seat whose lobby-visible properties equal
    // every expected one; maxPlayers 0 accepts any size. onJoinRandomFailed(NoMatchFound) else.
    virtual void joinRandomRoom(const RoomProperties& expected, int maxPlayers) = 0;
    // An empty name lets the service pick one (such a room is listed in the lobby); a chosen
    // name makes a private room that is found only by that name. A taken name fails.
    virtual void createRoom(const std::string& name, const RoomOptions& options) = 0;
    // Joins a random room as joinRandomRoom picks it, or else creates a room the service names
    // with these options, in one request the service handles in one step: two clients asking
    // at once meet in one room. The callbacks are a join's (onJoinedRoom) or a create's
    // (onCreatedRoom, onJoinedRoom, or onCreateRoomFailed); there is no onJoinRandomFailed.
    virtual void joinRandomOrCreateRoom(const RoomProperties& expected, int maxPlayers,
                                        const RoomOptions& options) = 0;
    // Fails (onJoinRoomFailed) for an unknown, full or closed room, with a message saying which.
    virtual void joinRoom(const std::string& name) = 0;
    virtual void leaveRoom() = 0;

    virtual const RealtimeRoom* currentRoom() const = 0;  // null outside a room
    virtual bool isMasterClient() const = 0;
    virtual void setRoomOpen(bool open) = 0;
    virtual void setRoomVisible(bool visible) = 0;
    // Merges into the room's custom properties; every member gets onRoomPropertiesUpdate.
    virtual void setRoomProperties(const RoomProperties& properties) = 0;

    // --- listeners ---------------------------------------------------------------------------
    // Not owned; remove before destroying. Adding or removing from inside a callback is safe.
    virtual void addListener(IRealtimeListener& listener) = 0;
    virtual void removeListener(IRealtimeListener& listener) = 0;

    // --- events ------------------------------------------------------------------------------
    // Sends an event to every other member of the current room, in order. The sender does not
    // receive its own event.
    virtual void raiseEvent(int code, EventPayload payload) = 0;

    // Handlers receive every event of the room; the returned id removes the handler again.
    virtual int addEventHandler(std::function<void(const RealtimeEvent&)> handler) = 0;
    virtual void removeEventHandler(int id) = 0;

    // --- checked dice ------------------------------------------------------------------------
    // Whether the hello says this device plays checked dice (set before connecting; on by
    // default). Off, the client behaves as a device that does not know them.
    virtual void setCheckedDiceSupported(bool /*on*/) {}
    // The draws of the current room's match; null when the client has none.
    virtual ICheckedDice* checkedDice() { return nullptr; }

    // Delivers the callbacks and events that have arrived; the device calls it once per frame.
    void poll() override = 0;
};

}  // namespace ludo
