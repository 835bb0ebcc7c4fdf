// Picture download by address (opponents' and news pictures). Only http and https, at most
// kMaxImageBytes, bounded in time; the bytes are handed back only when they are a PNG or JPEG
// image whose size could be read. Every outcome arrives from poll(), between frames: the image
// callback or the error callback, exactly one of them, never from inside download().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/DeviceServices.h"

namespace ludo {

inline constexpr std::size_t kMaxImageBytes = 2 * 1024 * 1024;
// The longest side of a picture that is decoded at all.
inline constexpr int kMaxPictureSide = 2048;

struct DownloadedImage {
    std::string address;
    std::string format;  // "png" or "jpeg"
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;  // the file as downloaded, for the engine to decode
};

class IImageDownload : public IPolledService {
public:
    using OnImage = std::function<void(const DownloadedImage&)>;
    using OnError = std::function<void(const std::string& reason)>;

    // Starts a download; the id cancels it (then neither callback runs).
    virtual int download(const std::string& address, OnImage onImage, OnError onError) = 0;
    virtual void cancel(int id) = 0;
    virtual std::size_t pending() const = 0;
};

}  // namespace ludo
