// The one private-message format of the chat service: an invitation into a private room.
//
//   "INVITE_TO_PLAY_PRIVATE;" name ";" stake ";" room
//
// Fields carry no escaping. A display name may itself contain ';', so the stake and the room
// code are taken from the last two fields and the name is everything between the marker field
// and the stake.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ludo {

inline constexpr std::string_view kInvitationMarker = "INVITE_TO_PLAY_PRIVATE";

struct Invitation {
    std::string name;
    int stake = 0;
    std::string stakeText;  // the stake field as sent
    std::string room;
};

// A message counts as an invitation when it contains the marker anywhere.
bool looksLikeInvitation(std::string_view message);
// Refuses fewer than four fields and a stake that is not a whole decimal integer.
std::optional<Invitation> parseInvitation(std::string_view message);
// What the inviter sends: the marker, the own name, then "stake;room".
std::string invitationText(std::string_view inviterName, std::string_view stakeAndRoom);

}  // namespace ludo
