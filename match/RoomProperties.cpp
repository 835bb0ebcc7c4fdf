// Text formats of the room properties.
#include "match/RoomProperties.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "match/MatchEvents.h"

namespace ludo::room {

namespace {

std::vector<std::string_view> splitOn(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        auto pos = text.find(sep, start);
        if (pos == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

std::string formatDelay(float value) {
    // to_chars never uses the locale, so every device writes '.'.
    char buf[32];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return "0";
    return std::string(buf, ptr);
}

std::optional<float> parseDelay(std::string_view text) {
    if (text.empty()) return std::nullopt;
    float value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                     std::chars_format::fixed);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

}  // namespace

std::string matchKey(MyGameMode mode, MyGameType type, int fee) {
    return std::string(toString(mode)) + std::string(toString(type)) + std::to_string(fee);
}

std::string encodeBotSchedule(const BotSchedule& schedule) {
    std::string out;
    for (std::size_t i = 0; i < schedule.diceValues.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(schedule.diceValues[i]);
    }
    out += ';';
    for (std::size_t i = 0; i < schedule.delays.size(); ++i) {
        if (i) out += ',';
        out += formatDelay(schedule.delays[i]);
    }
    return out;
}

std::optional<BotSchedule> parseBotSchedule(std::string_view text) {
    auto halves = splitOn(text, ';');
    if (halves.size() != 2) return std::nullopt;
    BotSchedule schedule;
    for (auto field : splitOn(halves[0], ',')) {
        auto v = events::parseInt(field);
        if (!v || *v < 1 || *v > 6) return std::nullopt;
        schedule.diceValues.push_back(*v);
    }
    for (auto field : splitOn(halves[1], ',')) {
        auto d = parseDelay(field);
        if (!d) return std::nullopt;
        schedule.delays.push_back(*d);
    }
    if (schedule.diceValues.size() != schedule.delays.size()) return std::nullopt;
    return schedule;
}

float minBotDelay(float turnTime) { return std::max(turnTime / 10.0f, 1.5f); }
float maxBotDelay(float turnTime) { return turnTime * 0.125f; }

int firstPlayerFrom(std::optional<int> fp, int requiredPlayers) {
    if (!fp || *fp < 0 || *fp >= std::max(requiredPlayers, 1)) return 0;
    return *fp;
}

}  // namespace ludo::room
