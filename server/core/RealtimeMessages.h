// What the realtime service tells one connection, in the order it must be delivered. A
// transport serialises these; the in-process transport hands them over as they are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Realtime.h"
#include "platform/ServiceError.h"

namespace ludo::core {

using ConnectionId = std::uint64_t;

namespace rt {

struct ConnectedToMaster {};
struct JoinedLobby {};
struct LeftLobby {};
struct RoomList { std::vector<RoomInfo> rooms; };
struct JoinRandomFailed { ServiceError error; };
struct CreatedRoom {};
struct CreateRoomFailed { ServiceError error; };
// The full room as the joiner sees it, and the joiner's own actor number.
struct JoinedRoom { RealtimeRoom room; int localActor = -1; };
struct JoinRoomFailed { ServiceError error; };
struct PlayerEntered { RealtimePlayer player; };
struct PlayerLeft { RealtimePlayer player; };
struct MasterClientSwitched { RealtimePlayer newMaster; };
struct LeftRoom {};
// Changed custom properties (merged into the room) and the room's flags after the change.
struct RoomPropertiesChanged { RoomProperties changed; };
struct RoomFlagsChanged { bool isOpen = true; bool isVisible = true; };
struct RoomFound { std::uint64_t requestId = 0; RoomInfo room; };
struct RoomLookupFailed { std::uint64_t requestId = 0; ServiceError error; };
struct Disconnected { DisconnectCause cause = DisconnectCause::ServerDisconnect; };
struct Event { RealtimeEvent event; };

}  // namespace rt

using RealtimeMessage =
    std::variant<rt::ConnectedToMaster, rt::JoinedLobby, rt::LeftLobby, rt::RoomList,
                 rt::JoinRandomFailed, rt::CreatedRoom, rt::CreateRoomFailed, rt::JoinedRoom,
                 rt::JoinRoomFailed, rt::PlayerEntered, rt::PlayerLeft, rt::MasterClientSwitched,
                 rt::LeftRoom, rt::RoomPropertiesChanged, rt::RoomFlagsChanged, rt::RoomFound,
                 rt::RoomLookupFailed, rt::Disconnected, rt::Event>;

// Receives the messages of one connection. Called with the service's lock held, in delivery
// order: it must only queue the message (never call back into the service) and return.
using RealtimeSink = std::function<void(RealtimeMessage)>;

}  // namespace ludo::core
