// What the verify view and the roll statistics say, in plain words, from a match's draw record
// and from the counts the service keeps in the player's record. Pure functions, so the finish
// window, the profile and the tests read the same texts.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/DiceDraw.h"

namespace ludo::report {

struct VerifyView {
    std::string verdict;                // "All 187 rolls check out", or why not
    bool ok = false;
    std::vector<std::string> perPlayer;  // "Name: 3 5 6 1 ..." per seat
    std::vector<std::string> seeds;      // the seeds and hashes, for anyone to recompute
};
// nameOf turns a seat's account id into the name shown (the id itself when empty).
VerifyView verifyView(const dice::DrawRecord& record, const std::function<std::string(const std::string&)>& nameOf = {});
// The whole view as one text, lines joined by "\n".
std::string verifyText(const VerifyView& view);

struct FaceCounts {
    std::array<long long, 6> counts{};
    long long total() const;
    // Pearson's chi-square against a fair die (5 degrees of freedom).
    double chiSquare() const;
};
// The counts of all time and of the last 1000 rolls, read from the service's "RollStats" value.
struct RollStats {
    FaceCounts allTime;
    FaceCounts recent;
};
std::optional<RollStats> parseRollStats(const std::string& value);
// "within what fair dice give", ... for these counts.
std::string fairnessVerdict(const FaceCounts& counts);
// Lines of a table: each face's share against the 1/6 (16.7%) a fair die gives, then the verdict.
std::vector<std::string> statsLines(const std::string& title, const FaceCounts& counts);

// The checked matches the service keeps in the player's record ("DiceMatches"), oldest first.
std::vector<dice::DrawRecord> parseKeptMatches(const std::string& value);

}  // namespace ludo::report
