// Short synthesised sounds for clip names, so the window can play every clip the game asks for
// without sound files: a rattle for dice, a blip for a step, a falling sweep for a capture, a
// rising arpeggio for reaching home, two tones for a player joining or leaving, and a plain tone
// (its pitch taken from the name) for anything else. Mono samples in -1..1.
#pragma once

#include <string_view>
#include <vector>

namespace ludo::sdl {

std::vector<float> synthesiseClip(std::string_view clip, int sampleRate);

}  // namespace ludo::sdl
