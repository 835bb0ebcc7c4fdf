// Private chat messages: any sender may write anything. What the reader takes for an invitation
// must say the same when the invited device's own client writes it again (the name may hold
// ';', the stake and the room may not).
//
// Input: the message text.
#include <string>

#include "online/Invitation.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ludo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto message = fuzz::asText(data, size);
    const bool marked = looksLikeInvitation(message);
    auto invitation = parseInvitation(message);
    if (!invitation) return 0;
    LUDO_FUZZ_CHECK(marked);
    LUDO_FUZZ_CHECK(invitation->stakeText.find(';') == std::string::npos);
    LUDO_FUZZ_CHECK(invitation->room.find(';') == std::string::npos);
    auto again = parseInvitation(invitationText(invitation->name, invitation->stakeText + ";" + invitation->room));
    LUDO_FUZZ_CHECK(again && again->name == invitation->name && again->stake == invitation->stake &&
                    again->room == invitation->room);
    return 0;
}
