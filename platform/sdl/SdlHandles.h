// Owning handles for SDL objects (unique_ptr with the matching destroy call) and the libraries'
// lifetimes as values: an SdlLibraries object holds SDL's subsystems, SDL_ttf and SDL_image for
// as long as it lives, so there is no init/shutdown pair to keep in step by hand.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>

namespace ludo::sdl {

template <class T, void (*Destroy)(T*)>
struct SdlDeleter {
    void operator()(T* p) const {
        if (p) Destroy(p);
    }
};

using WindowPtr = std::unique_ptr<SDL_Window, SdlDeleter<SDL_Window, SDL_DestroyWindow>>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlDeleter<SDL_Renderer, SDL_DestroyRenderer>>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter<SDL_Texture, SDL_DestroyTexture>>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter<SDL_Surface, SDL_FreeSurface>>;
using FontPtr = std::unique_ptr<TTF_Font, SdlDeleter<TTF_Font, TTF_CloseFont>>;
using ChunkPtr = std::unique_ptr<Mix_Chunk, SdlDeleter<Mix_Chunk, Mix_FreeChunk>>;

// One SDL subsystem set (SDL_InitSubSystem / SDL_QuitSubSystem are reference counted, so several
// of these may live at once). ok() says whether it came up; error() says why not.
class SdlSubsystems {
public:
    explicit SdlSubsystems(Uint32 flags);
    ~SdlSubsystems();
    SdlSubsystems(const SdlSubsystems&) = delete;
    SdlSubsystems& operator=(const SdlSubsystems&) = delete;
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    Uint32 flags_;
    bool ok_ = false;
    std::string error_;
};

// SDL_ttf for the object's lifetime (TTF_Init / TTF_Quit are counted too).
class TtfLibrary {
public:
    TtfLibrary();
    ~TtfLibrary();
    TtfLibrary(const TtfLibrary&) = delete;
    TtfLibrary& operator=(const TtfLibrary&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// SDL_image's PNG support for the object's lifetime.
class ImageLibrary {
public:
    ImageLibrary();
    ~ImageLibrary();
    ImageLibrary(const ImageLibrary&) = delete;
    ImageLibrary& operator=(const ImageLibrary&) = delete;

private:
    bool ok_ = false;
};

}  // namespace ludo::sdl
