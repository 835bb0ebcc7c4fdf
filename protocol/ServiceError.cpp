// Wire names of the service error codes.
#include "protocol/ServiceError.h"

#include <array>

namespace ludo {
namespace {

// Translates error codes to their wire names and back through one constant table. Both functions
// scan it from the top, so the two directions cannot disagree about a listed code. The names are
// string literals, so a returned view stays valid for the whole run.
struct CodeName {
    ErrorCode code;
    std::string_view name;
};

// The array's size follows from its rows, so nothing forces a new ErrorCode to be listed here.
// Codes and names must stay unique, because the first matching row wins.
constexpr std::array kNames{
    CodeName{ErrorCode::InvalidRequest, "InvalidRequest"},
    CodeName{ErrorCode::NotAuthenticated, "NotAuthenticated"},
    CodeName{ErrorCode::InvalidTitle, "InvalidTitle"},
    CodeName{ErrorCode::AccountNotFound, "AccountNotFound"},
    CodeName{ErrorCode::InvalidCredentials, "InvalidCredentials"},
    CodeName{ErrorCode::EmailTaken, "EmailTaken"},
    CodeName{ErrorCode::InvalidEmail, "InvalidEmail"},
    CodeName{ErrorCode::InvalidPassword, "InvalidPassword"},
    CodeName{ErrorCode::InvalidName, "InvalidName"},
    CodeName{ErrorCode::NotConfigured, "NotConfigured"},
    CodeName{ErrorCode::LimitExceeded, "LimitExceeded"},
    CodeName{ErrorCode::InvalidFriend, "InvalidFriend"},
    CodeName{ErrorCode::FriendExists, "FriendExists"},
    CodeName{ErrorCode::FriendNotFound, "FriendNotFound"},
    CodeName{ErrorCode::TokenExpired, "TokenExpired"},
    CodeName{ErrorCode::TokenInvalid, "TokenInvalid"},
    CodeName{ErrorCode::NotConnected, "NotConnected"},
    CodeName{ErrorCode::AlreadyConnected, "AlreadyConnected"},
    CodeName{ErrorCode::NotInLobby, "NotInLobby"},
    CodeName{ErrorCode::AlreadyInRoom, "AlreadyInRoom"},
    CodeName{ErrorCode::NotInRoom, "NotInRoom"},
    CodeName{ErrorCode::NotMasterClient, "NotMasterClient"},
    CodeName{ErrorCode::NoMatchFound, "NoMatchFound"},
    CodeName{ErrorCode::RoomNameTaken, "RoomNameTaken"},
    CodeName{ErrorCode::RoomNotFound, "RoomNotFound"},
    CodeName{ErrorCode::RoomFull, "RoomFull"},
    CodeName{ErrorCode::RoomClosed, "RoomClosed"},
    CodeName{ErrorCode::Disconnected, "Disconnected"},
    CodeName{ErrorCode::Internal, "Internal"},
};

}  // namespace

std::string_view errorCodeName(ErrorCode code) {
    for (const auto& entry : kNames) {
        if (entry.code == code) return entry.name;
    }
    // A code without a row goes out as "Internal", and the other side then reads it back as
    // ErrorCode::Internal.
    return "Internal";
}

std::optional<ErrorCode> errorCodeFromName(std::string_view name) {
    for (const auto& entry : kNames) {
        if (entry.name == name) return entry.code;
    }
    // The match is exact and case-sensitive: "roomfull" or an empty name gives nullopt, leaving
    // the fallback to the caller.
    return std::nullopt;
}

}  // namespace ludo
