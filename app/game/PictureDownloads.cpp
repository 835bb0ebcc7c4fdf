// The picture hook: download, a size check on the header, then decoding.
#include "app/game/PictureDownloads.h"

#include <memory>
#include <string>

#include "online/OnlinePorts.h"
#include "platform/ImageDownload.h"
#include "base/Log.h"
#include "platform/engine/Device.h"
#include "platform/net/CurlImageDownload.h"
#include "platform/sdl/PictureDecoder.h"

namespace ludo {

void installPictureDownloads(Device& device) {
    device.setService<IImageDownload>(std::make_unique<net::CurlImageDownload>());
    Device::Scope scope(device);
    OnlinePorts::current().downloadPicture =
        [&device](const std::string& url, std::function<void(std::shared_ptr<const Picture>)> done) {
            auto* images = device.service<IImageDownload>();
            if (!images) return done(nullptr);
            auto refused = [done](const std::string& reason) {
                log("Picture not loaded: " + reason);
                done(nullptr);
            };
            images->download(
                url,
                [done, refused](const DownloadedImage& image) {
                    // The header says the size already: no decoding of a picture that is too big.
                    if (image.width > sdl::kMaxPictureSide || image.height > sdl::kMaxPictureSide)
                        return refused("picture too large: " + std::to_string(image.width) + "x" +
                                       std::to_string(image.height));
                    sdl::decodePicture(image.bytes, done, refused);
                },
                refused);
        };
}

}  // namespace ludo
