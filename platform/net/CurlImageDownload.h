// Image download over libcurl's multi interface, driven by poll() once per frame: no thread,
// no blocking call. Only http and https (also after redirects), a size cap, a time cap.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ImageDownload.h"

namespace ludo::net {

struct ImageDownloadOptions {
    std::size_t maxBytes = kMaxImageBytes;
    long timeoutMs = 15000;
    long connectTimeoutMs = 5000;
};

class CurlImageDownload final : public IImageDownload {
public:
    explicit CurlImageDownload(ImageDownloadOptions options = {});
    ~CurlImageDownload() override;

    int download(const std::string& address, OnImage onImage, OnError onError) override;
    void cancel(int id) override;
    std::size_t pending() const override { return transfers_.size() + refused_.size(); }
    void poll() override;

private:
    struct Transfer;
    struct Refused {
        int id;
        std::string reason;
        OnError onError;
    };
    struct MultiDeleter {
        void operator()(void* multi) const;
    };

    ImageDownloadOptions options_;
    std::unique_ptr<void, MultiDeleter> multi_;
    std::map<int, std::unique_ptr<Transfer>> transfers_;
    std::vector<Refused> refused_;  // answered at the next poll, never inside download()
    int nextId_ = 1;
};

}  // namespace ludo::net
