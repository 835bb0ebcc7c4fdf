// Screenshots written as PNG read back with the same pixels, in memory and on disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/sdl/ScreenshotPng.h"
#include "platform/sdl/SdlHandles.h"

namespace ludo::sdl {
namespace {

// The loader may choose another pixel format, so everything is converted to RGBA first. Copying
// row by row leaves out any padding at the row ends, which makes the result comparable with
// Screenshot's packed bytes.
std::vector<std::uint8_t> pixelsOf(SDL_Surface* loaded) {
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0));
    std::vector<std::uint8_t> out;
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
        out.insert(out.end(), row, row + rgba->w * 4);
    }
    return out;
}

TEST(ScreenshotPng, PixelsSurviveTheRoundTrip) {
    // The last two pixels have alpha 128 and 0, so translucency must survive too.
    Screenshot shot{3, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255, 40, 50, 60, 128, 0, 0, 0, 0}};
    auto bytes = encodePng(shot);
    ASSERT_TRUE(bytes);
    // The final 1 makes SDL_image close the stream; bytes must outlive the load.
    SurfacePtr back(IMG_Load_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1));
    ASSERT_TRUE(back) << IMG_GetError();
    EXPECT_EQ(back->w, 3);
    EXPECT_EQ(back->h, 2);
    EXPECT_EQ(pixelsOf(back.get()), shot.rgba);

    // The process id keeps simultaneous runs apart.
    const auto dir = std::filesystem::temp_directory_path() / ("ludo-png-" + std::to_string(getpid())) / "new";
    ASSERT_TRUE(savePng(shot, dir / "shot.png")) << "the folder is made when missing";
    SurfacePtr file(IMG_Load((dir / "shot.png").string().c_str()));
    ASSERT_TRUE(file);
    EXPECT_EQ(pixelsOf(file.get()), shot.rgba);
    std::filesystem::remove_all(dir.parent_path());

    // 4 x 4 pixels need 64 bytes, and only 3 are given.
    EXPECT_FALSE(encodePng(Screenshot{4, 4, {1, 2, 3}})) << "too few bytes for the size";
}

}  // namespace
}  // namespace ludo::sdl
