// Clip synthesis: a few oscillators with a short attack and an exponential decay.
#include "platform/sdl/ToneSynth.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace ludo::sdl {
namespace {

// Start and length are in seconds; the pitch slides from fromHz to toHz, and level scales the
// peak.
struct Note {
    float start, length, fromHz, toHz, level;
};

bool has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// Adds to what is already in `out` and grows it with silence as needed, so notes may overlap. At
// 8000 samples a second the second "join" tone starts at sample 800 while the first runs to about
// 960.
void render(std::vector<float>& out, int rate, const Note& n, bool square = false) {
    const int first = static_cast<int>(n.start * rate);
    const int count = static_cast<int>(n.length * rate);
    if (out.size() < static_cast<std::size_t>(first + count)) out.resize(static_cast<std::size_t>(first + count), 0);
    double phase = 0;
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate;
        const float f = n.fromHz + (n.toHz - n.fromHz) * (static_cast<float>(i) / count);
        // Summing the phase step by step keeps a sweep continuous; sin(2 * pi * f * t) with a
        // changing f would slide at the wrong rate.
        phase += 2 * std::numbers::pi * f / rate;
        // Rising from zero over 5 ms avoids a click at the start.
        const float attack = std::min(1.0f, t / 0.005f);
        // Falls to exp(-4), about 0.02, at the end whatever the length, so the cut is hardly
        // heard.
        const float decay = std::exp(-4.0f * t / n.length);
        float s = static_cast<float>(std::sin(phase));
        if (square) s = s >= 0 ? 0.6f : -0.6f;
        out[static_cast<std::size_t>(first + i)] += s * attack * decay * n.level;
    }
}

void rattle(std::vector<float>& out, int rate) {
    // A fixed seed makes every rattle identical.
    std::uint32_t seed = 12345;
    for (int hit = 0; hit < 7; ++hit) {
        // Hits start 45 ms apart and last 25 ms, leaving 20 ms of silence between them.
        const float start = 0.045f * hit;
        const int first = static_cast<int>(start * rate), count = static_cast<int>(0.025f * rate);
        if (out.size() < static_cast<std::size_t>(first + count)) out.resize(static_cast<std::size_t>(first + count), 0);
        for (int i = 0; i < count; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits fit a float exactly and are more random than the low bits of such
            // a generator; the result lies in -1..1.
            const float noise = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 2 - 1;
            out[static_cast<std::size_t>(first + i)] += noise * 0.5f * std::exp(-8.0f * i / count);
        }
    }
}

}  // namespace

// The first match wins and case counts, so the order of the tests matters: "home_button" gets the
// arpeggio, not the click.
std::vector<float> synthesiseClip(std::string_view clip, int rate) {
    std::vector<float> out;
    if (rate <= 0) return out;
    if (has(clip, "dice")) {
        rattle(out, rate);
    } else if (has(clip, "step") || has(clip, "move")) {
        render(out, rate, {0, 0.06f, 880, 990, 0.5f});
    } else if (has(clip, "kill") || has(clip, "capture")) {
        render(out, rate, {0, 0.4f, 620, 140, 0.6f}, true);
    } else if (has(clip, "home") || has(clip, "win") || has(clip, "finish")) {
        const float notes[4] = {523.25f, 659.25f, 783.99f, 1046.5f};
        // Each note starts halfway through the one before; the whole lasts 0.45 s.
        for (int i = 0; i < 4; ++i) render(out, rate, {0.09f * i, 0.18f, notes[i], notes[i], 0.45f});
    } else if (has(clip, "join")) {
        render(out, rate, {0, 0.12f, 660, 660, 0.5f});
        render(out, rate, {0.1f, 0.16f, 880, 880, 0.5f});
    } else if (has(clip, "left") || has(clip, "leave")) {
        render(out, rate, {0, 0.12f, 660, 660, 0.5f});
        render(out, rate, {0.1f, 0.16f, 440, 440, 0.5f});
    } else if (has(clip, "click") || has(clip, "button") || has(clip, "tick") || has(clip, "timer")) {
        render(out, rate, {0, 0.04f, 1200, 1200, 0.4f});
    } else {
        // An FNV-1a hash gives a name the same pitch on every run, from 300 to 899 Hz.
        std::uint32_t h = 2166136261u;
        for (char c : clip) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        const float hz = 300 + static_cast<float>(h % 600);
        render(out, rate, {0, 0.15f, hz, hz, 0.45f});
    }
    // The notes are summed without a limit, so this clamp is what guarantees the range.
    for (float& s : out) s = std::fmax(-1.0f, std::fmin(1.0f, s));
    return out;
}

}  // namespace ludo::sdl
