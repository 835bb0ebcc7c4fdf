// Downloaded picture bytes decoded into engine pictures, and what is refused.
#include <gtest/gtest.h>

#include "platform/sdl/PictureDecoder.h"
#include "platform/sdl/ScreenshotPng.h"

namespace ludo::sdl {
namespace {

// Feeds bytes to decodePicture and records which of its two callbacks ran, how often, and with
// what. The valid inputs are made on the spot by encodePng, so the round trip can be compared with
// known pixels.
struct Outcome {
    std::shared_ptr<const Picture> picture;
    std::string error;
    int calls = 0;
};

Outcome decode(const std::vector<std::uint8_t>& bytes) {
    // Both callbacks write to this local by reference, so they must run before decodePicture
    // returns.
    Outcome o;
    decodePicture(
        bytes, [&](std::shared_ptr<const Picture> p) { o.picture = std::move(p), ++o.calls; },
        [&](const std::string& reason) { o.error = reason, ++o.calls; });
    return o;
}

std::vector<std::uint8_t> png(int width, int height, std::vector<std::uint8_t> rgba = {}) {
    // With no pixels given, every byte is 200, alpha included; the vector must hold width * height
    // * 4 bytes.
    if (rgba.empty()) rgba.assign(static_cast<std::size_t>(width) * height * 4, 200);
    auto bytes = encodePng(Screenshot{width, height, std::move(rgba)});
    // An ASSERT cannot be used in a function that returns a value, so a failed encoding is
    // reported and empty bytes are passed on.
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

TEST(PictureDecoder, APngBecomesItsRgbaPixels) {
    // The half transparent pixel must keep its colour as given: multiplied by its alpha, its red
    // of 40 would come back as about 20. Unequal sides would show up swapped dimensions.
    const std::vector<std::uint8_t> rgba{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                         10, 20, 30, 255, 40, 50, 60, 128, 0, 0, 0, 0};
    Outcome o = decode(png(3, 2, rgba));
    ASSERT_TRUE(o.picture) << o.error;
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.picture->width, 3);
    EXPECT_EQ(o.picture->height, 2);
    EXPECT_EQ(o.picture->rgba, rgba);
}

TEST(PictureDecoder, RefusesWhatDoesNotDecodeOrIsTooLarge) {
    auto cut = png(4, 4);
    // The first half still opens with the PNG signature, so the refusal has to come from the
    // missing rest.
    cut.resize(cut.size() / 2);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"nothing", {}, "no picture data"},
        {"not a picture", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "does not decode"},
        {"cut short", cut, "does not decode"},
        {"too wide", png(kMaxPictureSide + 1, 1), "too large"},
        {"too tall", png(1, kMaxPictureSide + 1), "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = decode(c.bytes);
        EXPECT_FALSE(o.picture);
        // One call means a refusal does not also report success, nor report itself twice.
        EXPECT_EQ(o.calls, 1);
        EXPECT_NE(o.error.find(c.reason), std::string::npos) << o.error;
    }
    // The largest allowed side still decodes.
    EXPECT_TRUE(decode(png(kMaxPictureSide, 1)).picture);
}

}  // namespace
}  // namespace ludo::sdl
