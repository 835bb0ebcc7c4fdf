// Library lifetimes as objects.
#include "platform/sdl/SdlHandles.h"

#include "base/Log.h"

namespace ludo::sdl {

SdlSubsystems::SdlSubsystems(Uint32 flags) : flags_(flags) {
    ok_ = SDL_InitSubSystem(flags) == 0;
    if (!ok_) error_ = SDL_GetError();
}

SdlSubsystems::~SdlSubsystems() {
    if (ok_) SDL_QuitSubSystem(flags_);
}

TtfLibrary::TtfLibrary() {
    ok_ = TTF_Init() == 0;
    if (!ok_) log(std::string("Window: fonts unavailable: ") + TTF_GetError());
}

TtfLibrary::~TtfLibrary() {
    if (ok_) TTF_Quit();
}

ImageLibrary::ImageLibrary() { ok_ = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0; }

ImageLibrary::~ImageLibrary() {
    // IMG_Quit is not counted; several front ends in one process share it, so leave it to exit.
    (void)ok_;
}

}  // namespace ludo::sdl
