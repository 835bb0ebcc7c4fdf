// Dice that no single party chooses: each value of a match is an HMAC-SHA-256 under the
// service's secret seed over every player's seed and the roll's number, reduced to 1..6
// without bias. The service publishes the hash of its seed before any player has one, the
// players commit to theirs on joining and reveal them when the match starts, and the service
// reveals its own when the match is over, so anyone holding the record can recompute every
// value. Both ends use this unit: the service to draw, the devices and the command line to check.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Json.h"

namespace ludo::dice {

// Seeds are 32 random bytes, carried as 64 lower-case hex characters.
constexpr std::size_t kSeedBytes = 32;
using Seed = std::array<std::uint8_t, kSeedBytes>;

// Event codes of checked dice; all lie above the match's own codes, so a device that does not
// know them ignores them. The service consumes the requests and is the only sender of the rest
// (its answers carry sender 0, which no member ever has).
namespace code {
constexpr int SeedCommit = 191;    // device -> service: hex hash of its seed, right after joining
constexpr int SeedReveal = 192;    // device -> service: its seed, when asked
constexpr int RevealSeeds = 193;   // service -> room: the match starts; reveal your seeds
constexpr int DrawsOpen = 194;     // service -> room: every seed is in (payload: the seats, JSON)
constexpr int RollRequest = 195;   // device -> service: the next value of my seat
constexpr int Rolled = 196;        // service -> room: "k;actor;value"
constexpr int MatchOver = 197;     // device -> service: the match is over for this device
constexpr int ServiceSeed = 198;   // service -> room: the service's seed, after the match
constexpr int First = SeedCommit;
constexpr int Last = ServiceSeed;
}  // namespace code

constexpr bool isDiceCode(int c) { return c >= code::First && c <= code::Last; }
constexpr bool isServiceOnly(int c) {
    return c == code::RevealSeeds || c == code::DrawsOpen || c == code::Rolled || c == code::ServiceSeed;
}
// The room property where the service publishes the hash of its seed when the room is made.
inline constexpr const char* CommitmentProperty = "dc";
// What a realtime hello lists among its features when the device plays checked dice.
inline constexpr const char* Feature = "dice";
// The bots' schedule holds this many die values.
constexpr int kBotDice = 100;

std::string toHex(const std::uint8_t* bytes, std::size_t n);
std::optional<Seed> seedFromHex(std::string_view hex);
Seed randomSeed();
// Hex SHA-256 of the seed: what is published before the seed itself.
std::string commitment(const Seed& seed);

// The reduction to 1..6: bytes of 252 and above are refused (252 is the largest multiple of 6
// in a byte), so each face takes exactly 42 of the accepted values. Empty for a refused byte.
std::optional<int> faceOfByte(std::uint8_t b);

// Which sequence a value belongs to: the players' rolls, or the bots' schedule.
enum class Stream { Roll, Bot };

// Value k of a stream, from the service's seed and the players' seeds in seat order.
int draw(const Seed& service, const std::vector<Seed>& players, Stream stream, std::uint64_t k);

// The values of one match's streams. The keyed hash over the seeds, which every value of a
// match shares, is taken once; each value then hashes only its own counter. Same values as
// draw(), at a fraction of the cost: a service draws and a device checks hundreds per match.
class Draws {
public:
    Draws(const Seed& service, const std::vector<Seed>& players);
    int value(Stream stream, std::uint64_t k) const;

    // The size of the hash state kept per stream (checked against the library's own type).
    static constexpr std::size_t kStateBytes = 336;

private:
    alignas(16) std::array<std::uint8_t, kStateBytes> roll_{};
    alignas(16) std::array<std::uint8_t, kStateBytes> bot_{};
};

struct SeatSeed {
    int actor = -1;
    std::string nick;
    std::string commitment;  // hex
    std::string seed;        // hex; empty until revealed
    bool operator==(const SeatSeed&) const = default;
};

struct DrawnRoll {
    std::uint64_t k = 0;  // 1, 2, ... in the order the service drew them
    int actor = -1;
    int value = 0;
    bool operator==(const DrawnRoll&) const = default;
};

// Everything needed to recompute a match's dice.
struct DrawRecord {
    // "checked": drawn by the service; "offline": drawn on this device with no service;
    // "unchecked": a room that played as before (see note).
    std::string kind = "checked";
    std::string note;           // why a match could not be checked
    std::string room;
    std::int64_t timeMs = 0;
    std::string serviceCommitment;
    std::string serviceSeed;    // empty until the service reveals it
    std::vector<SeatSeed> seats;  // in seat (actor) order, the order the seeds are hashed in
    std::vector<DrawnRoll> rolls;
    std::vector<int> botDice;   // the bots' schedule, when the room had one

    const SeatSeed* seat(int actor) const;
};

json::Json toJson(const DrawRecord& record);
std::optional<DrawRecord> recordFromJson(const json::Json& value);
std::optional<DrawRecord> parseRecord(std::string_view text);

struct Verdict {
    bool checkable = false;  // a checked record with every seed revealed
    bool ok = false;         // every seed matches its hash and every value recomputes
    int rollsChecked = 0;
    std::string reason;      // the first thing that failed, or why nothing could be checked
};
Verdict verify(const DrawRecord& record);

// The seeds of the record's seats in order; empty when one is missing or damaged.
std::optional<std::vector<Seed>> playerSeeds(const DrawRecord& record);

}  // namespace ludo::dice
