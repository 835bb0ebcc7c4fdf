// The window's pictures by address: the curl download and SDL_image decoding.
#include "app/game/PictureDownloads.h"

#include <memory>

#include "platform/engine/Device.h"
#include "platform/engine/PictureSource.h"
#include "platform/net/CurlImageDownload.h"
#include "platform/sdl/PictureDecoder.h"

namespace ludo {

void installPictureDownloads(Device& device) {
    device.setService<PictureSource>(
        std::make_unique<PictureSource>(std::make_unique<net::CurlImageDownload>(), sdl::decodePicture));
}

}  // namespace ludo
