// Fetching, checking and decoding pictures by address.
#include "platform/engine/PictureSource.h"

#include <utility>

#include "base/Log.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"

namespace ludo {

PictureSource::PictureSource(std::unique_ptr<IImageDownload> download, Decoder decode)
    : download_(std::move(download)), decode_(std::move(decode)) {}

void PictureSource::poll() { download_->poll(); }

void PictureSource::fetch(const std::string& address, OnPicture done) {
    auto refused = [done](const std::string& reason) {
        log("Picture not loaded: " + reason);
        done(nullptr);
    };
    download_->download(
        address,
        [done, refused, decode = decode_](const DownloadedImage& image) {
            // The header says the size already: no decoding of a picture that is too big.
            if (image.width > kMaxPictureSide || image.height > kMaxPictureSide)
                return refused("picture too large: " + std::to_string(image.width) + "x" +
                               std::to_string(image.height));
            if (decode) return decode(image.bytes, done, refused);
            auto sized = std::make_shared<Picture>();
            sized->width = image.width;
            sized->height = image.height;
            done(std::move(sized));
        },
        refused);
}

Routine showPictureWhenLoaded(std::string address, std::string name, Handle<Image> image,
                              std::function<void(Image&)> shown) {
    PictureSource* source = image ? image->device().service<PictureSource>() : nullptr;
    if (!source) co_return;
    struct Arrival {
        bool done = false;
        std::shared_ptr<const Picture> picture;
    };
    // Shared by the fetch's answer and this routine, so either may end first; the wait reads it
    // through a plain pointer, as a wait's condition must.
    auto arrival = std::make_shared<Arrival>();
    source->fetch(address, [arrival](std::shared_ptr<const Picture> picture) {
        arrival->picture = std::move(picture);
        arrival->done = true;
    });
    co_await WaitUntil{[a = arrival.get()] { return a->done; }};
    if (!arrival->picture || !image) co_return;
    image->engine().pictures().put(name, arrival->picture);
    image->setPicture(name);
    if (shown) shown(*image);
}

}  // namespace ludo
