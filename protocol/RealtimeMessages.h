// What the realtime service tells one connection, in the order it must be delivered. The network
// transport serialises these with the codec; the in-process transport hands them over as they are.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "protocol/RealtimeTypes.h"
#include "protocol/ServiceError.h"

namespace ludo {

namespace rt {

struct ConnectedToMaster {};
struct JoinedLobby {};
struct LeftLobby {};
struct RoomList { std::vector<RoomInfo> rooms; };
struct JoinRandomFailed { ServiceError error; };
struct CreatedRoom {};
struct CreateRoomFailed { ServiceError error; };
// Entries of a room's stream (players entering and leaving, master switches, property and flag
// changes, events) carry their number in the room's stream as seq; a joiner's snapshot carries
// the number of the last entry it already includes.

// The full room as the joiner sees it, and the joiner's own actor number.
struct JoinedRoom { RealtimeRoom room; int localActor = -1; std::uint64_t seq = 0; };
struct JoinRoomFailed { ServiceError error; };
struct PlayerEntered { RealtimePlayer player; std::uint64_t seq = 0; };
struct PlayerLeft { RealtimePlayer player; std::uint64_t seq = 0; };
struct MasterClientSwitched { RealtimePlayer newMaster; std::uint64_t seq = 0; };
struct LeftRoom {};
// Changed custom properties (merged into the room) and the room's flags after the change.
struct RoomPropertiesChanged { RoomProperties changed; std::uint64_t seq = 0; };
struct RoomFlagsChanged { bool isOpen = true; bool isVisible = true; std::uint64_t seq = 0; };
struct RoomFound { std::uint64_t requestId = 0; RoomInfo room; };
struct RoomLookupFailed { std::uint64_t requestId = 0; ServiceError error; };
struct Disconnected { DisconnectCause cause = DisconnectCause::ServerDisconnect; };
struct Event { RealtimeEvent event; std::uint64_t seq = 0; };
// A request the service refused; re names the request's type.
struct Refused { ServiceError error; std::string re; };
// A member's connection was cut without a goodbye: the service holds his seat for a grace
// period, then he either is back (PlayerReconnected) or leaves as usual (PlayerLeft).
struct PlayerReconnecting { RealtimePlayer player; std::uint64_t seq = 0; };
struct PlayerReconnected { RealtimePlayer player; std::uint64_t seq = 0; };
// The answer to a rejoin: the seat is this connection's again. seq is the last entry of the
// room's stream; every entry the member missed up to it follows at once, in order, before new
// ones. eventsAccepted counts the events the service accepted from this member in the room,
// so the client can send again those lost on the way.
struct Rejoined { int localActor = -1; std::uint64_t seq = 0; std::uint64_t eventsAccepted = 0; };
// The seat is no longer held (the grace passed, the room is gone) or the missed entries are no
// longer kept: the client is out of the room.
struct RejoinFailed { ServiceError error; };

}  // namespace rt

using RealtimeMessage =
    std::variant<rt::ConnectedToMaster, rt::JoinedLobby, rt::LeftLobby, rt::RoomList,
                 rt::JoinRandomFailed, rt::CreatedRoom, rt::CreateRoomFailed, rt::JoinedRoom,
                 rt::JoinRoomFailed, rt::PlayerEntered, rt::PlayerLeft, rt::MasterClientSwitched,
                 rt::LeftRoom, rt::RoomPropertiesChanged, rt::RoomFlagsChanged, rt::RoomFound,
                 rt::RoomLookupFailed, rt::Disconnected, rt::Event, rt::Refused,
                 rt::PlayerReconnecting, rt::PlayerReconnected, rt::Rejoined, rt::RejoinFailed>;

// What a realtime client asks of the service, after its hello.
namespace rtc {

// features: what this device plays beyond the base protocol (e.g. "dice", checked dice);
// a room uses a feature only when every member's hello lists it.
struct Hello {
    RealtimeAuth auth;
    std::string appId;
    std::string gameVersion;
    std::vector<std::string> features;
};
struct JoinLobby {};
struct LeaveLobby {};
struct FindRoom { std::uint64_t requestId = 0; std::string name; };
struct JoinRandom { RoomProperties expected; int maxPlayers = 0; };
struct Create { std::string name; RoomOptions options; };
// A random join that creates a room with these options when no room matches, in one step.
struct JoinRandomOrCreate { RoomProperties expected; int maxPlayers = 0; RoomOptions options; };
struct Join { std::string name; };
struct Leave {};
struct SetOpen { bool value = true; };
struct SetVisible { bool value = true; };
struct SetProperties { RoomProperties properties; };
struct RaiseEvent { int code = 0; EventPayload payload; };
struct Bye {};
// After a cut: takes back the seat this account holds in the room, and asks for the entries of
// its stream after lastSeq (the last one this client saw).
struct Rejoin { std::string name; std::uint64_t lastSeq = 0; };

}  // namespace rtc

using RealtimeCommand =
    std::variant<rtc::JoinLobby, rtc::LeaveLobby, rtc::FindRoom, rtc::JoinRandom, rtc::Create,
                 rtc::JoinRandomOrCreate, rtc::Join, rtc::Leave, rtc::SetOpen, rtc::SetVisible, rtc::SetProperties,
                 rtc::RaiseEvent, rtc::Bye, rtc::Rejoin>;

}  // namespace ludo
