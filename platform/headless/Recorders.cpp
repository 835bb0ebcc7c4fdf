// Recording device services for headless runs.
#include "platform/headless/Recorders.h"

#include <algorithm>

namespace ludo::headless {

// Channels count up from 1 and are not reused, so an entry in stopped points to one play.
int SoundRecorder::play(const std::string& clip, float volume, bool loop) {
    int ch = next_++;
    played.push_back({clip, volume, loop, ch});
    return ch;
}

int SoundRecorder::count(const std::string& clip) const {
    return static_cast<int>(std::count_if(played.begin(), played.end(), [&](const Played& p) { return p.clip == clip; }));
}

std::optional<Screenshot> ScreenCaptureRecorder::capture() {
    ++captures;
    Screenshot s;
    s.width = width;
    s.height = height;
    // Four bytes per pixel, alpha included, all 128: 72 x 128 gives 36864 bytes. Widening before
    // multiplying avoids int overflow.
    s.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 128);
    return s;
}

}  // namespace ludo::headless
