// Plain-words reports of checked dice.
#include "match/DiceReport.h"

#include <cmath>
#include <cstdio>

namespace ludo::report {
namespace {

// Turns a draw record and the service's roll counts into plain text. verifyView runs dice::verify
// and sorts the outcome into a verdict, one roll line per seat and the seed lines, which
// verifyText joins. The statistics take another path: parseRollStats reads JSON into FaceCounts,
// and statsLines prints each face's share and the verdict that fairnessVerdict draws from
// chiSquare. Nothing is kept between calls, so each result depends on its arguments alone.
std::string shortHex(const std::string& hex) { return hex.size() > 16 ? hex.substr(0, 16) + "..." : hex; }

std::string percent(long long n, long long total) {
    char buf[32];
    // A zero total prints 0.0% instead of dividing by zero; 1 of 6 prints 16.7%.
    std::snprintf(buf, sizeof buf, "%.1f%%", total > 0 ? 100.0 * static_cast<double>(n) / static_cast<double>(total) : 0.0);
    return buf;
}

}  // namespace

VerifyView verifyView(const dice::DrawRecord& record, const std::function<std::string(const std::string&)>& nameOf) {
    VerifyView view;
    auto v = dice::verify(record);
    view.ok = v.ok;
    if (v.ok) {
        view.verdict = "All " + std::to_string(v.rollsChecked) + (v.rollsChecked == 1 ? " roll checks out" : " rolls check out");
        if (!record.botDice.empty()) view.verdict += ", and so does the bots' schedule";
    } else if (record.kind == "offline") {
        // Tested before checkable, so an offline record that did not verify gets this wording and
        // not the reason from dice::verify.
        view.verdict = "Played offline: the dice were drawn on this device, with nothing to check them against";
    } else if (!v.checkable) {
        view.verdict = "This match cannot be checked: " + v.reason;
    } else {
        view.verdict = "Does not check out: " + v.reason;
    }
    for (const auto& seat : record.seats) {
        std::string name = nameOf ? nameOf(seat.nick) : seat.nick;
        // nameOf may know no name for the id; the line then starts with the id itself.
        if (name.empty()) name = seat.nick;
        std::string line = name + ":";
        int n = 0;
        // Rolls are matched by actor and keep the record's order, so two rolls give "Ann: 3 5  (2
        // rolls)".
        for (const auto& roll : record.rolls)
            if (roll.actor == seat.actor) line += " " + std::to_string(roll.value), ++n;
        view.perPlayer.push_back(line + "  (" + std::to_string(n) + " rolls)");
    }
    if (!record.serviceCommitment.empty()) {
        view.seeds.push_back("Service seed hash: " + record.serviceCommitment);
        // The hash can be present while the seed is still empty, and the line then says so.
        // Without a hash neither service line is written.
        view.seeds.push_back("Service seed: " + (record.serviceSeed.empty() ? std::string("not revealed yet") : record.serviceSeed));
    }
    for (const auto& seat : record.seats)
        view.seeds.push_back((nameOf ? nameOf(seat.nick) : seat.nick) + " seed: " + seat.seed + " (hash " + shortHex(seat.commitment) + ")");
    return view;
}

std::string verifyText(const VerifyView& view) {
    std::string out = view.verdict;
    for (const auto& l : view.perPlayer) out += "\n" + l;
    for (const auto& l : view.seeds) out += "\n" + l;
    return out;
}

long long FaceCounts::total() const {
    long long t = 0;
    for (auto c : counts) t += c;
    return t;
}

double FaceCounts::chiSquare() const {
    const double expected = static_cast<double>(total()) / 6.0;
    // Expected is zero just when there are no rolls, and the sum below would divide by it.
    if (expected <= 0) return 0;
    double x = 0;
    // With 60 rolls each face is expected 10 times; counts of 5, 15, 10, 10, 10, 10 add 2.5 twice
    // and give 5.0.
    for (auto c : counts) x += (static_cast<double>(c) - expected) * (static_cast<double>(c) - expected) / expected;
    return x;
}

// Gives nothing when the value is not an object or a present key is malformed. A missing key is no
// error: its counts stay zero, so an empty object gives empty statistics.
std::optional<RollStats> parseRollStats(const std::string& value) {
    auto j = json::parseObject(value);
    if (!j) return std::nullopt;
    RollStats stats;
    if (j->contains("faces")) {
        const auto& faces = (*j)["faces"];
        if (!faces.is_array() || faces.size() != 6) return std::nullopt;
        for (std::size_t i = 0; i < 6; ++i) {
            // One bad face rejects the whole value, so the faces already copied are dropped with
            // it.
            if (!faces[i].is_number_integer() || faces[i].get<long long>() < 0) return std::nullopt;
            stats.allTime.counts[i] = faces[i].get<long long>();
        }
    }
    if (j->contains("last")) {
        if (!(*j)["last"].is_string()) return std::nullopt;
        for (char c : (*j)["last"].get<std::string>()) {
            if (c < '1' || c > '6') return std::nullopt;
            // Face '1' goes to index 0 and '6' to index 5; the range check above keeps the index
            // inside the array.
            ++stats.recent.counts[static_cast<std::size_t>(c - '1')];
        }
    }
    return stats;
}

std::string fairnessVerdict(const FaceCounts& counts) {
    // Fewer than five of each face expected: the test says nothing yet.
    if (counts.total() < 30) return "too few rolls yet to judge";
    const double x = counts.chiSquare();
    // 11.07 and 15.09: the 95th and 99th percentiles of chi-square with 5 degrees of freedom.
    if (x < 11.07) return "within what fair dice give";
    // The bounds are exclusive: exactly 11.07 lands here, and exactly 15.09 falls through to the
    // last verdict.
    if (x < 15.09) return "a little uneven, as fair dice are about one time in twenty";
    return "more uneven than fair dice are one time in a hundred";
}

std::vector<std::string> statsLines(const std::string& title, const FaceCounts& counts) {
    std::vector<std::string> lines;
    const auto total = counts.total();
    lines.push_back(title + " (" + std::to_string(total) + " rolls)");
    std::string row;
    for (int f = 0; f < 6; ++f) {
        if (f) row += "   ";
        row += std::to_string(f + 1) + ": " + percent(counts.counts[static_cast<std::size_t>(f)], total);
    }
    lines.push_back(row + "   (fair: 16.7% each)");
    lines.push_back("Verdict: " + fairnessVerdict(counts));
    return lines;
}

std::vector<dice::DrawRecord> parseKeptMatches(const std::string& value) {
    std::vector<dice::DrawRecord> out;
    // With exceptions turned off, unparsable text becomes a discarded value, which is not an
    // array, so the caller gets an empty list.
    auto j = json::Json::parse(value, nullptr, false);
    if (!j.is_array()) return out;
    for (const auto& item : j)
        if (auto r = dice::recordFromJson(item)) out.push_back(std::move(*r));
    return out;
}

}  // namespace ludo::report
