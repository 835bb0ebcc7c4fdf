// Parsing and formatting of the die-roll and pawn-move event texts.
#include "rules/MovePayloads.h"

#include <array>
#include <charconv>

namespace ludo {
namespace {

// Splits `text` on ';' into exactly N plain decimal numbers (digits only, no sign, no spaces).
template <std::size_t N>
std::optional<std::array<int, N>> parseFields(const EventPayload& payload, std::string* reason) {
    auto fail = [&](const char* why) -> std::optional<std::array<int, N>> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    // A payload holding another alternative than text is refused here, not converted.
    const auto* text = std::get_if<std::string>(&payload);
    if (!text) return fail("payload is not text");
    std::array<int, N> out{};
    std::string_view rest = *text;
    for (std::size_t i = 0; i < N; ++i) {
        const auto cut = rest.find(';');
        // The last field must have no separator after it, the others must have one. With N = 2,
        // "6;1" gives 6 and 1, "6" has too few fields, and "6;1;2" has too many, because the rest
        // "1;2" at the second field still holds a ';'.
        const bool last = i + 1 == N;
        if (!last && cut == std::string_view::npos) return fail("too few fields");
        if (last && cut != std::string_view::npos) return fail("too many fields");
        const std::string_view field = last ? rest : rest.substr(0, cut);
        // Needed before from_chars, which would accept a leading minus. Leading zeros pass, so
        // "06" reads as 6.
        if (field.empty() || field.find_first_not_of("0123456789") != std::string_view::npos)
            return fail("field is not a decimal number");
        // Only digits are left by now, so what can still fail is a number too large for int, such
        // as 99999999999.
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), out[i]);
        if (ec != std::errc{} || end != field.data() + field.size())
            return fail("field is not a decimal number");
        if (!last) rest.remove_prefix(cut + 1);
    }
    return out;
}

}  // namespace

std::optional<DiceRollPayload> parseDiceRoll(const EventPayload& payload, std::string* reason) {
    auto f = parseFields<2>(payload, reason);
    if (!f) return std::nullopt;
    return DiceRollPayload{(*f)[0], (*f)[1]};
}

std::optional<PawnMovePayload> parsePawnMove(const EventPayload& payload, std::string* reason) {
    auto f = parseFields<3>(payload, reason);
    if (!f) return std::nullopt;
    // The fields are taken by position, so this order must stay that of formatPawnMove; a swap
    // would still parse.
    return PawnMovePayload{(*f)[0], (*f)[1], (*f)[2]};
}

// The numbers are not checked: a negative one gives text such as "-1;0", which parseDiceRoll
// refuses.
std::string formatDiceRoll(int value, int player) {
    return std::to_string(value) + ";" + std::to_string(player);
}

std::string formatPawnMove(int pawn, int player, int steps) {
    return std::to_string(pawn) + ";" + std::to_string(player) + ";" + std::to_string(steps);
}

}  // namespace ludo
