// Pictures by address (opponents', friends' and news pictures), the one way the game fetches
// them: the image download (http and https only, capped in bytes and time, a PNG or JPEG
// header), a check of the size the header gives, then decoding into pixels. Every fetch is
// answered exactly once, between frames: with the picture, or with nothing and one log line,
// and the screen keeps its default picture. A device without a decoder (headless runs) gets
// pictures that carry only their size.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DeviceServices.h"
#include "platform/ImageDownload.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Picture.h"
#include "platform/engine/Routine.h"

namespace ludo {

class Image;

class PictureSource : public IPolledService {
public:
    using OnPicture = std::function<void(std::shared_ptr<const Picture>)>;
    using Decoder = std::function<void(const std::vector<std::uint8_t>& bytes, const OnPicture& onPicture,
                                       const std::function<void(const std::string& reason)>& onError)>;

    explicit PictureSource(std::unique_ptr<IImageDownload> download, Decoder decode = {});

    void fetch(const std::string& address, OnPicture done);
    void poll() override;

private:
    std::unique_ptr<IImageDownload> download_;
    Decoder decode_;
};

// A routine for the component that starts it: fetches the picture at the address through the
// device's PictureSource, keeps it in the engine's pictures under `name` and shows it on the
// image, if the image is still there when it arrives; `shown` then runs on the image. Without a
// PictureSource, or when nothing arrives, the image keeps what it shows.
Routine showPictureWhenLoaded(std::string address, std::string name, Handle<Image> image,
                              std::function<void(Image&)> shown = {});

}  // namespace ludo
