// Decoding through an SDL surface converted to RGBA32 (byte order R, G, B, A on every machine).
#include "platform/sdl/PictureDecoder.h"

#include <cstring>

#include "platform/sdl/SdlHandles.h"

namespace ludo::sdl {

// Decodes the bytes in place through an SDL stream, checks the size, converts the surface and
// copies its pixels into a Picture that no longer depends on SDL. Each failure returns at once
// through onError, so onPicture is reached only when every step has worked.
void decodePicture(const std::vector<std::uint8_t>& bytes,
                   const std::function<void(std::shared_ptr<const Picture>)>& onPicture,
                   const std::function<void(const std::string& reason)>& onError) {
    if (bytes.empty()) return onError("no picture data");
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return onError(std::string("cannot read picture data: ") + SDL_GetError());
    SurfacePtr loaded(IMG_Load_RW(rw, 1));  // closes rw
    if (!loaded) return onError(std::string("picture does not decode: ") + IMG_GetError());
    // Checked before the conversion and the copy, so a refused picture costs neither.
    if (loaded->w <= 0 || loaded->h <= 0 || loaded->w > kMaxPictureSide || loaded->h > kMaxPictureSide)
        return onError("picture too large: " + std::to_string(loaded->w) + "x" + std::to_string(loaded->h));
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) return onError(std::string("picture cannot be converted: ") + SDL_GetError());
    auto picture = std::make_shared<Picture>();
    picture->width = rgba->w;
    picture->height = rgba->h;
    const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
    picture->rgba.resize(row * static_cast<std::size_t>(rgba->h));
    // Some surfaces have valid pixels only while locked, so the pointer is read after this.
    if (SDL_MUSTLOCK(rgba.get())) SDL_LockSurface(rgba.get());
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    // Copied row by row because a surface's pitch may include padding, while Picture rows are
    // packed at width * 4 bytes.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(picture->rgba.data() + row * static_cast<std::size_t>(y), src + static_cast<std::size_t>(rgba->pitch) * y, row);
    if (SDL_MUSTLOCK(rgba.get())) SDL_UnlockSurface(rgba.get());
    onPicture(std::move(picture));
}

}  // namespace ludo::sdl
