// PNG and JPEG header checks.
#include "platform/net/ImageCheck.h"

namespace ludo::net {
namespace {

// Decides from the header alone whether the bytes are a usable image. checkImage() tries png() and
// then jpeg(), and both hand the dimensions they read to sized(), which builds the result or
// refuses it. Pixel data is not looked at, so a pass does not promise that the rest decodes.
constexpr int kMaxSide = 16384;

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

std::optional<ImageHeader> sized(const char* format, std::uint32_t w, std::uint32_t h) {
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return std::nullopt;
    return ImageHeader{format, static_cast<int>(w), static_cast<int>(h)};
}

std::optional<ImageHeader> png(const std::vector<std::uint8_t>& b) {
    static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Signature 8, chunk length 4, type 4, IHDR data 13 and CRC 4 make 33 bytes, so the fixed
    // offsets below stay in bounds.
    if (b.size() < 33) return std::nullopt;
    for (int i = 0; i < 8; ++i)
        if (b[i] != sig[i]) return std::nullopt;
    // The first chunk must be IHDR with 13 bytes of data.
    if (be32(&b[8]) != 13 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return std::nullopt;
    return sized("png", be32(&b[16]), be32(&b[20]));
}

std::optional<ImageHeader> jpeg(const std::vector<std::uint8_t>& b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF) return std::nullopt;
        std::uint8_t marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end or scan before a frame
        std::uint16_t length = be16(&b[i + 2]);
        if (length < 2 || i + 2 + length > b.size()) return std::nullopt;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7) return std::nullopt;
            // Height is stored before width. A length of at least 7 and the segment check above
            // keep byte i + 8 inside the buffer.
            return sized("jpeg", be16(&b[i + 7]), be16(&b[i + 5]));
        }
        // The length counts its own two bytes but not the marker: a segment of length 16 moves i
        // from 2 to 20.
        i += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageHeader> checkImage(const std::vector<std::uint8_t>& bytes) {
    if (auto p = png(bytes)) return p;
    return jpeg(bytes);
}

}  // namespace ludo::net
