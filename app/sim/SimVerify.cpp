// Verifying saved draw records.
#include "app/sim/SimVerify.h"

#include <fstream>
#include <ostream>
#include <sstream>

#include "protocol/DiceDraw.h"

namespace ludo::sim {

// Parses the file as JSON, passes each item through dice::recordFromJson and dice::verify, and
// prints the outcome, carrying on past bad records so one run covers the whole list.
int verifyRecordFile(const std::string& path, std::ostream& out) {
    std::ifstream in(path);
    std::stringstream text;
    if (in) text << in.rdbuf();
    // With exceptions off, malformed or empty text yields a discarded value, caught below.
    auto all = json::Json::parse(text.str(), nullptr, false);
    if (!in || all.is_discarded() || !(all.is_object() || all.is_array())) {
        out << json::dump(json::Json{{"error", "cannot read a draw record from " + path}}) << '\n';
        return 1;
    }
    // A lone record becomes a list of one, so one loop serves both shapes.
    if (all.is_object()) all = json::Json::array({all});
    // Moves only from 0 to 4, so a later good record cannot hide an earlier bad one; an empty list
    // returns 0.
    int status = 0;
    for (const auto& item : all) {
        auto record = dice::recordFromJson(item);
        if (!record) {
            out << json::dump(json::Json{{"error", "not a draw record"}}) << '\n';
            status = 4;
            continue;
        }
        auto v = dice::verify(*record);
        // Keeps the keys in the order set here.
        nlohmann::ordered_json line;
        line["room"] = record->room;
        line["kind"] = record->kind;
        line["rolls"] = record->rolls.size();
        line["verified"] = v.ok;
        line["rolls_checked"] = v.rollsChecked;
        if (!v.ok) line["reason"] = v.reason;
        line["verdict"] = v.ok ? "All " + std::to_string(v.rollsChecked) + " rolls check out"
                               : "Does not check out: " + v.reason;
        out << line.dump() << '\n';
        if (!v.ok) status = 4;
    }
    return status;
}

}  // namespace ludo::sim
