// Turns downloaded PNG or JPEG bytes into an engine Picture (RGBA, rows top to bottom) with
// SDL_image. Exactly one callback runs, before the call returns: the picture, or the reason it
// was refused (bytes that do not decode, or a picture beyond kMaxPictureSide on a side).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ImageDownload.h"
#include "platform/engine/Picture.h"

namespace ludo::sdl {

void decodePicture(const std::vector<std::uint8_t>& bytes,
                   const std::function<void(std::shared_ptr<const Picture>)>& onPicture,
                   const std::function<void(const std::string& reason)>& onError);

}  // namespace ludo::sdl
