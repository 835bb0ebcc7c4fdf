// Committed dice draws and their records.
#include "protocol/DiceDraw.h"

#include <nettle/hmac.h>
#include <nettle/sha2.h>
#include <sodium.h>

#include <cstring>

#include "base/Assert.h"

namespace ludo::dice {
namespace {

// Runs sodium_init once, on the first call: a function-local static is initialised a single time
// even when several threads arrive together. The library answers 0 for a first start, 1 when it
// was already running and -1 on failure, so >= 0 also accepts a start made elsewhere.
void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    LUDO_ASSERT(ready, "libsodium failed to initialise; the dice cannot be drawn");
}

// The keyed hash of the dice is nettle's: it uses the processor's SHA instructions where there
// are some, and a match hashes hundreds of values on every device. The same HMAC-SHA-256 as
// any other library's, so a record checks the same everywhere.
void putBigEndian(hmac_sha256_ctx& st, std::uint64_t v, int bytes) {
    std::uint8_t buf[8];
    // The highest byte goes first, so the hashed bytes do not depend on the machine's own byte
    // order: v = 258 in 4 bytes gives 0, 0, 1, 2. The buffer limits bytes to 8.
    for (int i = 0; i < bytes; ++i) buf[i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
    hmac_sha256_update(&st, static_cast<std::size_t>(bytes), buf);
}

}  // namespace

std::string toHex(const std::uint8_t* bytes, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        // High nibble first, so 0x2f becomes "2f". The digits must stay lower case: seedFromHex
        // refuses capitals, and verify compares hashes as text.
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

std::optional<Seed> seedFromHex(std::string_view hex) {
    // The exact length is settled first, which keeps both indexes of the loop below inside the
    // text. An empty, not yet revealed seed also ends here.
    if (hex.size() != 2 * kSeedBytes) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    Seed seed{};
    for (std::size_t i = 0; i < kSeedBytes; ++i) {
        int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        seed[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return seed;
}

Seed randomSeed() {
    ensureSodium();
    Seed seed{};
    // libsodium wants its initialisation before this call, hence ensureSodium first.
    randombytes_buf(seed.data(), seed.size());
    return seed;
}

std::string commitment(const Seed& seed) {
    sha256_ctx st;
    sha256_init(&st);
    // The hash covers the 32 raw bytes, not their 64 hex characters; a check with another tool has
    // to decode the hex first.
    sha256_update(&st, seed.size(), seed.data());
    std::uint8_t out[SHA256_DIGEST_SIZE];
    sha256_digest(&st, sizeof out, out);
    return toHex(out, sizeof out);
}

std::optional<int> faceOfByte(std::uint8_t b) {
    // 256 is 42 * 6 + 4, so without this line the bytes 252 to 255 would give faces 1 to 4 a 43rd
    // chance each. The last accepted byte, 251, gives 1 + 5 = 6.
    if (b >= 252) return std::nullopt;
    return 1 + b % 6;
}

// The memcpy calls below move a whole context in and out of the byte arrays, so the two sizes have
// to agree exactly.
static_assert(sizeof(hmac_sha256_ctx) == Draws::kStateBytes,
              "Draws keeps nettle's HMAC state by size; update kStateBytes");
static_assert(alignof(hmac_sha256_ctx) <= 16, "Draws keeps nettle's HMAC state 16-aligned");

Draws::Draws(const Seed& service, const std::vector<Seed>& players) {
    // The prefix of every value of a stream: the service's key, the stream's label, the count
    // and the players' seeds.
    auto prefix = [&](std::array<std::uint8_t, kStateBytes>& into, std::uint8_t label) {
        hmac_sha256_ctx st;
        hmac_sha256_set_key(&st, service.size(), service.data());
        // The label comes first in the message, so roll k and bot value k differ although key and
        // seeds are the same. Label, count, seed order and number widths are all part of the
        // result: changing one changes the values, and existing records stop verifying.
        hmac_sha256_update(&st, 1, &label);
        putBigEndian(st, players.size(), 4);
        for (const auto& p : players) hmac_sha256_update(&st, p.size(), p.data());
        // The state is saved in mid-message, before any digest, so that value() can carry on from
        // here with its counters.
        std::memcpy(into.data(), &st, sizeof st);
    };
    prefix(roll_, 'R');
    prefix(bot_, 'B');
}

int Draws::value(Stream stream, std::uint64_t k) const {
    const auto& prefix = stream == Stream::Roll ? roll_ : bot_;
    // A refused byte moves on to the next; a whole block refused (chance (4/256)^32) moves on
    // to the next block of the same value, so every value is defined.
    for (std::uint32_t block = 0;; ++block) {
        hmac_sha256_ctx st;
        // Works on a copy, because updating and digesting alter the context. The stored prefix
        // stays as it was, so values can be asked for in any order and repeatedly.
        std::memcpy(&st, prefix.data(), sizeof st);
        putBigEndian(st, k, 8);
        putBigEndian(st, block, 4);
        std::uint8_t mac[SHA256_DIGEST_SIZE];
        hmac_sha256_digest(&st, sizeof mac, mac);
        for (std::uint8_t b : mac) {
            // The first accepted byte decides and the rest of the block goes unused: a block
            // starting 254, 13 skips 254 and gives 1 + 13 % 6 = 2.
            if (auto face = faceOfByte(b)) return *face;
        }
    }
}

int draw(const Seed& service, const std::vector<Seed>& players, Stream stream, std::uint64_t k) {
    // Hashes both stream prefixes anew on each call; for many values of one match, keep a Draws
    // instead.
    return Draws(service, players).value(stream, k);
}

const SeatSeed* DrawRecord::seat(int actor) const {
    // The first match wins if an actor is listed twice. The pointer leads into seats, so it holds
    // only while that vector is unchanged and the record lives.
    for (const auto& s : seats)
        if (s.actor == actor) return &s;
    return nullptr;
}

json::Json toJson(const DrawRecord& r) {
    json::Json seats = json::Json::array();
    for (const auto& s : r.seats)
        seats.push_back({{"actor", s.actor}, {"nick", s.nick}, {"commitment", s.commitment}, {"seed", s.seed}});
    // Rolls as [k, actor, value]: a match of a few hundred rolls stays a few kilobytes.
    json::Json rolls = json::Json::array();
    for (const auto& x : r.rolls) rolls.push_back(json::Json::array({x.k, x.actor, x.value}));
    return {{"kind", r.kind},   {"note", r.note},
            {"room", r.room},   {"timeMs", r.timeMs},
            {"serviceCommitment", r.serviceCommitment},
            {"serviceSeed", r.serviceSeed},
            {"seats", seats},   {"rolls", rolls},
            {"botDice", r.botDice}};
}

// Reads what toJson writes. Missing timeMs, seats, rolls or botDice keep their defaults, but one
// malformed part refuses the whole record, so a caller never gets half of one. Whether the seeds
// are proper hex is left to verify.
std::optional<DrawRecord> recordFromJson(const json::Json& v) {
    if (!v.is_object()) return std::nullopt;
    DrawRecord r;
    auto text = [&](const char* key, std::string& out) {
        auto t = json::optionalText(v, key, 4096);
        if (!t) return false;
        out = *t;
        return true;
    };
    if (!text("kind", r.kind) || !text("note", r.note) || !text("room", r.room) ||
        !text("serviceCommitment", r.serviceCommitment) || !text("serviceSeed", r.serviceSeed))
        return std::nullopt;
    // The reading above has overwritten the default kind, so an empty one is set back here.
    if (r.kind.empty()) r.kind = "checked";
    if (v.contains("timeMs")) {
        auto t = json::integer(v, "timeMs", 0, INT64_MAX);
        if (!t) return std::nullopt;
        r.timeMs = *t;
    }
    if (v.contains("seats")) {
        const auto& seats = v["seats"];
        if (!seats.is_array() || seats.size() > 16) return std::nullopt;
        for (const auto& s : seats) {
            if (!s.is_object()) return std::nullopt;
            SeatSeed seat;
            auto actor = json::integer(s, "actor", 0, 1'000'000);
            auto nick = json::optionalText(s, "nick", 128);
            auto c = json::optionalText(s, "commitment", 64);
            auto seed = json::optionalText(s, "seed", 64);
            // All four must be present before they are dereferenced below.
            if (!actor || !nick || !c || !seed) return std::nullopt;
            seat.actor = static_cast<int>(*actor);
            seat.nick = *nick, seat.commitment = *c, seat.seed = *seed;
            r.seats.push_back(std::move(seat));
        }
    }
    if (v.contains("rolls")) {
        const auto& rolls = v["rolls"];
        if (!rolls.is_array()) return std::nullopt;
        for (const auto& x : rolls) {
            if (!x.is_array() || x.size() != 3 || !x[0].is_number_unsigned() || !x[1].is_number_integer() ||
                !x[2].is_number_integer())
                return std::nullopt;
            r.rolls.push_back(DrawnRoll{x[0].get<std::uint64_t>(), x[1].get<int>(), x[2].get<int>()});
        }
    }
    if (v.contains("botDice")) {
        const auto& bots = v["botDice"];
        if (!bots.is_array() || bots.size() > 1000) return std::nullopt;
        for (const auto& b : bots) {
            if (!b.is_number_integer()) return std::nullopt;
            r.botDice.push_back(b.get<int>());
        }
    }
    return r;
}

std::optional<DrawRecord> parseRecord(std::string_view text) {
    auto j = json::parseObject(text);
    if (!j) return std::nullopt;
    return recordFromJson(*j);
}

// All or nothing, since every seed enters every value. A record without seats gives an empty list
// rather than nothing, which verify tests separately.
std::optional<std::vector<Seed>> playerSeeds(const DrawRecord& record) {
    std::vector<Seed> out;
    for (const auto& s : record.seats) {
        auto seed = seedFromHex(s.seed);
        if (!seed) return std::nullopt;
        out.push_back(*seed);
    }
    return out;
}

// Goes from the kind to the seeds, their hashes, the rolls and the bots' dice, and stops at the
// first failure. On success the reason stays empty.
Verdict verify(const DrawRecord& record) {
    Verdict v;
    if (record.kind == "offline") {
        v.reason = "played offline: the dice were drawn on this device";
        return v;
    }
    if (record.kind != "checked") {
        v.reason = record.note.empty() ? "the dice of this match were not checked" : record.note;
        return v;
    }
    auto service = seedFromHex(record.serviceSeed);
    if (!service) {
        v.reason = "the service has not revealed its seed";
        return v;
    }
    auto players = playerSeeds(record);
    if (!players || players->empty()) {
        v.reason = "a player's seed is missing";
        return v;
    }
    // From here on a failure means a mismatch, not missing material: checkable stays true while ok
    // stays false.
    v.checkable = true;
    if (commitment(*service) != record.serviceCommitment) {
        v.reason = "the service's seed does not match the hash it published when the room was made";
        return v;
    }
    for (const auto& s : record.seats) {
        // The dereference relies on playerSeeds having already decoded this same text.
        if (commitment(*seedFromHex(s.seed)) != s.commitment) {
            v.reason = "the seed of " + s.nick + " does not match the hash sent on joining";
            return v;
        }
    }
    const Draws draws(*service, *players);
    for (const auto& roll : record.rolls) {
        // Recomputed from the roll's own k, not from its place in the list.
        const int expected = draws.value(Stream::Roll, roll.k);
        if (roll.value != expected) {
            v.reason = "roll " + std::to_string(roll.k) + " shows " + std::to_string(roll.value) +
                       " where the seeds give " + std::to_string(expected);
            return v;
        }
        // Counts matches only: if the third roll differs, the verdict reports 2.
        ++v.rollsChecked;
    }
    for (std::size_t j = 0; j < record.botDice.size(); ++j) {
        // Bot values are numbered from 0 by position, while the message counts from 1: index 0 is
        // "bot die 1". An empty schedule passes.
        const int expected = draws.value(Stream::Bot, j);
        if (record.botDice[j] != expected) {
            v.reason = "bot die " + std::to_string(j + 1) + " of the schedule does not match the seeds";
            return v;
        }
    }
    v.ok = true;
    return v;
}

}  // namespace ludo::dice
