// Commands to services.
#include "server/core/Commands.h"

namespace ludo::core {

// Turns a decoded command into one call on the matching service, with one overload for rooms and
// one for chat. std::visit picks the alternative the variant holds, and the service's Status goes
// back to the caller unchanged. Nothing is stored or locked here, so validation and thread safety
// rest with the services.
Status execute(RoomService& rooms, ConnectionId id, const RealtimeCommand& command) {
    // The lambda names Status as its return type because std::visit needs the same result type for
    // every alternative.
    return std::visit(
        [&](const auto& c) -> Status {
            using T = std::decay_t<decltype(c)>;
            // The chain has to be if constexpr: the lambda is compiled once per alternative, and
            // fields such as c.code exist only in some of them, so the branches that do not match
            // must be discarded. An alternative without a branch still compiles and ends in the
            // final else, which returns ok() and does nothing. A new command therefore needs its
            // own branch here.
            if constexpr (std::is_same_v<T, rtc::RaiseEvent>) return rooms.raiseEvent(id, c.code, c.payload);
            else if constexpr (std::is_same_v<T, rtc::JoinLobby>) return rooms.joinLobby(id);
            else if constexpr (std::is_same_v<T, rtc::LeaveLobby>) return rooms.leaveLobby(id);
            else if constexpr (std::is_same_v<T, rtc::FindRoom>) return rooms.findRoom(id, c.requestId, c.name);
            else if constexpr (std::is_same_v<T, rtc::JoinRandom>) return rooms.joinRandomRoom(id, c.expected, c.maxPlayers);
            else if constexpr (std::is_same_v<T, rtc::Create>) return rooms.createRoom(id, c.name, c.options);
            else if constexpr (std::is_same_v<T, rtc::JoinRandomOrCreate>) {
                return rooms.joinRandomOrCreateRoom(id, c.expected, c.maxPlayers, c.options);
            }
            else if constexpr (std::is_same_v<T, rtc::Join>) return rooms.joinRoom(id, c.name);
            else if constexpr (std::is_same_v<T, rtc::Leave>) return rooms.leaveRoom(id);
            else if constexpr (std::is_same_v<T, rtc::SetOpen>) return rooms.setRoomOpen(id, c.value);
            else if constexpr (std::is_same_v<T, rtc::SetVisible>) return rooms.setRoomVisible(id, c.value);
            else if constexpr (std::is_same_v<T, rtc::SetProperties>) return rooms.setRoomProperties(id, c.properties);
            else if constexpr (std::is_same_v<T, rtc::Rejoin>) return rooms.rejoinRoom(id, c.name, c.lastSeq);
            else return ok();
        },
        command);
}

Status execute(ChatService& chat, ConnectionId id, const ChatCommand& command) {
    return std::visit(
        [&](const auto& c) -> Status {
            using T = std::decay_t<decltype(c)>;
            // Built like the room dispatch: a chat command not listed here falls through to ok()
            // without touching the service.
            if constexpr (std::is_same_v<T, chatc::Subscribe>) return chat.subscribe(id, c.channels);
            else if constexpr (std::is_same_v<T, chatc::Unsubscribe>) return chat.unsubscribe(id, c.channels);
            else if constexpr (std::is_same_v<T, chatc::SetStatus>) return chat.setOnlineStatus(id, c.status, c.message);
            else if constexpr (std::is_same_v<T, chatc::AddFriends>) return chat.addFriends(id, c.users);
            else if constexpr (std::is_same_v<T, chatc::RemoveFriends>) return chat.removeFriends(id, c.users);
            else if constexpr (std::is_same_v<T, chatc::PrivateMessage>) return chat.sendPrivateMessage(id, c.target, c.message);
            else return ok();
        },
        command);
}

}  // namespace ludo::core
