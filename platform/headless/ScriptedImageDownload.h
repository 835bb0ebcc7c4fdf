// An image download for tests: each address is answered with the image set for it, or refused
// as not found, on the next poll() as the real download answers. It keeps the addresses asked.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/ImageDownload.h"

namespace ludo::headless {

class ScriptedImageDownload : public IImageDownload {
public:
    int download(const std::string& address, OnImage onImage, OnError onError) override;
    void cancel(int id) override;
    std::size_t pending() const override { return waiting_.size(); }
    void poll() override;

    std::map<std::string, DownloadedImage> images;
    std::vector<std::string> requested;

private:
    struct Waiting {
        int id;
        std::string address;
        OnImage onImage;
        OnError onError;
    };
    std::vector<Waiting> waiting_;
    int next_ = 1;
};

}  // namespace ludo::headless
