// Errors and results shared by the service clients and the services themselves: every failure
// carries a stable code (its name travels on the wire) and a message meant for a log or a dialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace ludo {

enum class ErrorCode {
    InvalidRequest,      // malformed or out-of-bounds input (lengths, counts, ranges)
    NotAuthenticated,    // no valid session or token
    InvalidTitle,        // the title id does not belong to this service
    AccountNotFound,
    InvalidCredentials,  // wrong e-mail or password; deliberately says nothing more
    EmailTaken,
    InvalidEmail,
    InvalidPassword,     // password too short or too long
    InvalidName,
    NotConfigured,       // a provider (social login, mail relay) is not set up on this service
    LimitExceeded,       // too many keys, friends, requests
    InvalidFriend,       // oneself or an unknown account
    FriendExists,
    FriendNotFound,
    TokenExpired,
    TokenInvalid,
    NotConnected,
    AlreadyConnected,
    NotInLobby,
    AlreadyInRoom,
    NotInRoom,
    NotMasterClient,     // only the room's master client may change the room
    NoMatchFound,
    RoomNameTaken,
    RoomNotFound,
    RoomFull,
    RoomClosed,
    Disconnected,
    Internal,
};

// Stable wire names ("InvalidRequest", ...), so codes survive a transport and a log.
std::string_view errorCodeName(ErrorCode code);
std::optional<ErrorCode> errorCodeFromName(std::string_view name);

struct ServiceError {
    ErrorCode code = ErrorCode::Internal;
    std::string message;
};

inline ServiceError serviceError(ErrorCode code, std::string message) {
    return ServiceError{code, std::move(message)};
}

// A value or the reason there is none. Small on purpose: construct from either side, test with
// ok(), read with value() / error().
template <class T>
class Result {
public:
    Result(T value) : data_(std::move(value)) {}
    Result(ServiceError error) : data_(std::move(error)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(data_); }
    T& value() & { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    const ServiceError& error() const { return std::get<1>(data_); }

private:
    std::variant<T, ServiceError> data_;
};

// For operations that answer only success or failure.
struct Done {};
using Status = Result<Done>;
inline Status ok() { return Status(Done{}); }

}  // namespace ludo
