// Encoding and decoding of the bot schedule. to_chars/from_chars never consult the locale, so
// a device set to a language with a decimal comma writes and reads the same text as any other.
#include "online/BotMoves.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ludo {

namespace {

// More than any schedule a creator writes; bounds the work a hostile room text can cause.
constexpr std::size_t kMaxEntries = 1000;

std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t pos = text.find(sep, start);
        if (pos == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

}  // namespace

float botDelayLower(float playerTime) { return std::max(playerTime / 10.0f, 1.5f); }
float botDelayUpper(float playerTime) { return playerTime * 0.125f; }

BotMoves drawBotMoves(float playerTime, const UniformInt& uniformInt,
                      const UniformFloat& uniformFloat) {
    BotMoves moves;
    moves.diceValues.reserve(kBotMovesCount);
    moves.delays.reserve(kBotMovesCount);
    for (int i = 0; i < kBotMovesCount; ++i) moves.diceValues.push_back(uniformInt(1, 6));
    float lower = botDelayLower(playerTime);
    float upper = botDelayUpper(playerTime);
    // A short turn time puts the lower bound above the upper one; the draw then lies between
    // them the other way round.
    float lo = std::min(lower, upper);
    float hi = std::max(lower, upper);
    for (int i = 0; i < kBotMovesCount; ++i) moves.delays.push_back(uniformFloat(lo, hi));
    return moves;
}

std::string formatBotDelay(float seconds) {
    char buffer[64];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::general, 7);
    if (ec != std::errc()) return "0";
    std::string text(buffer, end);
    if (text.find('e') == std::string::npos) return text;
    // Tiny delays come out with an exponent in the general form; the text is plain decimal on
    // every device, so they are written with a fixed point instead (big ones are refused by the
    // reader, so they are never written).
    auto [fend, fec] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 10);
    if (fec != std::errc()) return "0";
    text.assign(buffer, fend);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text == "-0" || text.empty() ? std::string("0") : text;
}

std::string formatBotMoves(const BotMoves& moves) {
    std::string text;
    text.reserve(moves.diceValues.size() * 2 + moves.delays.size() * 9 + 1);
    for (std::size_t i = 0; i < moves.diceValues.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(moves.diceValues[i]);
    }
    text += ';';
    for (std::size_t i = 0; i < moves.delays.size(); ++i) {
        if (i) text += ',';
        text += formatBotDelay(moves.delays[i]);
    }
    return text;
}

std::optional<BotMoves> parseBotMoves(std::string_view text) {
    auto pieces = split(text, ';');
    if (pieces.size() != 2) return std::nullopt;
    auto values = split(pieces[0], ',');
    auto delays = split(pieces[1], ',');
    if (values.size() != delays.size() || values.size() > kMaxEntries) return std::nullopt;
    BotMoves moves;
    moves.diceValues.reserve(values.size());
    moves.delays.reserve(delays.size());
    for (auto v : values) {
        int value = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
        if (v.empty() || ec != std::errc() || end != v.data() + v.size() || value < 1 || value > 6)
            return std::nullopt;
        moves.diceValues.push_back(value);
    }
    for (auto d : delays) {
        float delay = 0;
        auto [end, ec] =
            std::from_chars(d.data(), d.data() + d.size(), delay, std::chars_format::general);
        if (d.empty() || ec != std::errc() || end != d.data() + d.size() || !std::isfinite(delay) ||
            delay < 0 || delay > kMaxBotDelay)
            return std::nullopt;
        // Kept as the text this device would write for it, so a schedule read, written again
        // and read by the next device holds exactly the same delays.
        float written = 0;
        auto again = formatBotDelay(delay);
        std::from_chars(again.data(), again.data() + again.size(), written, std::chars_format::general);
        moves.delays.push_back(written);
    }
    // An empty text splits into one empty value per list and fails above; no empty schedule
    // gets through.
    return moves;
}

}  // namespace ludo
