// Invitation texts over private chat messages.
#include "online/Invitation.h"

#include "config/MyPlayerData.h"

namespace ludo {

bool looksLikeInvitation(std::string_view message) {
    return message.find(kInvitationMarker) != std::string_view::npos;
}

std::optional<Invitation> parseInvitation(std::string_view message) {
    // For "INVITE_TO_PLAY_PRIVATE;Ann;Bo;500;R7" the last two separators enclose 500, the room is
    // R7 and everything after the first separator up to the stake, "Ann;Bo", is the name.
    if (!looksLikeInvitation(message)) return std::nullopt;
    std::size_t first = message.find(';');
    std::size_t last = message.rfind(';');
    // Two distinct separators also mean last is at least 1, so last - 1 below cannot wrap around.
    if (first == std::string_view::npos || last == first) return std::nullopt;
    std::size_t secondLast = message.rfind(';', last - 1);
    // At least four fields: the marker field, the name, the stake and the room.
    if (secondLast == first) return std::nullopt;
    std::string_view stakeField = message.substr(secondLast + 1, last - secondLast - 1);
    auto stake = parseDecimalInt(stakeField);
    if (!stake) return std::nullopt;
    Invitation invitation;
    invitation.name = std::string(message.substr(first + 1, secondLast - first - 1));
    invitation.stake = *stake;
    invitation.stakeText = std::string(stakeField);
    invitation.room = std::string(message.substr(last + 1));
    return invitation;
}

// stakeAndRoom must already hold its own ';', as in "500;R7"; otherwise the text has only three
// fields and parseInvitation refuses it.
std::string invitationText(std::string_view inviterName, std::string_view stakeAndRoom) {
    std::string text(kInvitationMarker);
    text += ';';
    text += inviterName;
    text += ';';
    text += stakeAndRoom;
    return text;
}

}  // namespace ludo
