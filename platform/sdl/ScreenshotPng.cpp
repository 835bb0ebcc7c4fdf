// PNG writing through an SDL surface over the screenshot's bytes.
#include "platform/sdl/ScreenshotPng.h"

#include <cstring>

#include "base/Log.h"
#include "platform/sdl/SdlHandles.h"

namespace ludo::sdl {
namespace {

// Turns a screenshot's RGBA bytes into PNG, either in a file or in a byte vector. Both public
// functions first wrap the pixels in an SDL surface that borrows them without copying, so the
// screenshot must outlive the surface; bad dimensions or too few bytes give null, which both
// report as failure. For the in-memory path, SDL_image writes through a set of stream callbacks
// that share one MemoryStream, found through the SDL_RWops' user pointer.
SurfacePtr surfaceOf(const Screenshot& s) {
    if (s.width <= 0 || s.height <= 0 || s.rgba.size() < static_cast<std::size_t>(s.width) * s.height * 4) return nullptr;
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(s.rgba.data()), s.width, s.height, 32,
                                                         s.width * 4, SDL_PIXELFORMAT_RGBA32));
}

// An SDL stream writing into a byte vector.
struct MemoryStream {
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
};
MemoryStream& streamOf(SDL_RWops* rw) { return *static_cast<MemoryStream*>(rw->hidden.unknown.data1); }
Sint64 streamSize(SDL_RWops* rw) { return static_cast<Sint64>(streamOf(rw).bytes.size()); }
Sint64 streamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    MemoryStream& m = streamOf(rw);
    // Offsets count from the start, the current position or the end: with 100 bytes stored, offset
    // -4 from the end lands on 96.
    const Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? static_cast<Sint64>(m.at) : static_cast<Sint64>(m.bytes.size());
    if (base + offset < 0) return -1;
    m.at = static_cast<std::size_t>(base + offset);
    return static_cast<Sint64>(m.at);
}
size_t streamRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
size_t streamWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    MemoryStream& m = streamOf(rw);
    const std::size_t n = size * count;
    // Grows only when the write passes the end: 4 bytes at position 8 of 8 make 12, while a write
    // after seeking back overwrites in place.
    if (m.bytes.size() < m.at + n) m.bytes.resize(m.at + n);
    std::memcpy(m.bytes.data() + m.at, data, n);
    m.at += n;
    // SDL expects the number of items written, not bytes.
    return count;
}
int streamClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

}  // namespace

bool savePng(const Screenshot& shot, const std::filesystem::path& file) {
    SurfacePtr s = surfaceOf(shot);
    std::error_code ec;
    // The error code overload keeps a failed folder creation from throwing; the save below then
    // fails and is logged.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!s || IMG_SavePNG(s.get(), file.string().c_str()) != 0) {
        log("Screenshot: cannot save " + file.string() + ": " + IMG_GetError());
        return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> encodePng(const Screenshot& shot) {
    SurfacePtr s = surfaceOf(shot);
    if (!s) return std::nullopt;
    MemoryStream stream;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return std::nullopt;
    rw->size = streamSize;
    rw->seek = streamSeek;
    rw->read = streamRead;
    rw->write = streamWrite;
    rw->close = streamClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &stream;
    // The 1 makes SDL_image close the stream, which runs streamClose and frees rw; the bytes
    // survive because they belong to the local stream.
    if (IMG_SavePNG_RW(s.get(), rw, 1) != 0) return std::nullopt;
    return std::move(stream.bytes);
}

}  // namespace ludo::sdl
