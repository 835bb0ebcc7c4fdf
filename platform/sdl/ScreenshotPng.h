// Screenshots as PNG: written to a file (its folder made when missing) or encoded into bytes in
// memory, through SDL_image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/DeviceServices.h"

namespace ludo::sdl {

bool savePng(const Screenshot& shot, const std::filesystem::path& file);
std::optional<std::vector<std::uint8_t>> encodePng(const Screenshot& shot);

}  // namespace ludo::sdl
