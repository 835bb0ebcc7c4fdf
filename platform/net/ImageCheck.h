// Checks downloaded bytes before anything decodes them: a PNG (signature and IHDR) or a JPEG
// (SOI and a frame header found by walking the segments within bounds). Anything else, or a
// size of zero or beyond 16384 pixels a side, is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ludo::net {

struct ImageHeader {
    std::string format;  // "png" or "jpeg"
    int width = 0;
    int height = 0;
};

std::optional<ImageHeader> checkImage(const std::vector<std::uint8_t>& bytes);

}  // namespace ludo::net
