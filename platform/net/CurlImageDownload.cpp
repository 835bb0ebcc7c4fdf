// libcurl multi downloads, checked before they are handed on.
#include "platform/net/CurlImageDownload.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "base/Log.h"
#include "platform/net/ImageCheck.h"

namespace ludo::net {
namespace {

// Downloads images over http or https without blocking and hands them on only once their content
// has been checked. download() sets up a transfer and returns an id; poll() drives the transfers
// and runs the callbacks, first for refused requests and then for finished ones. Each Transfer
// owns its curl handle and received bytes, and curl points back to it, so a handle has to leave
// the multi handle before its Transfer is destroyed.
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

bool allowedScheme(const std::string& address) {
    std::string lower = address.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

}  // namespace

// Curl keeps raw pointers to this object and its error buffer, so it lives on the heap and must
// not move while the transfer runs.
struct CurlImageDownload::Transfer {
    int id = 0;
    std::string address;
    OnImage onImage;
    OnError onError;
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::vector<std::uint8_t> bytes;
    std::size_t maxBytes = 0;
    bool tooBig = false;
    char errorText[CURL_ERROR_SIZE] = {};

    static size_t write(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        // Checked before storing: with a limit of 1000 and 900 bytes held, a chunk of 200 is
        // refused whole, while one of 100 still fits.
        if (t->bytes.size() + n > t->maxBytes) {
            t->tooBig = true;
            return 0;  // aborts the transfer
        }
        t->bytes.insert(t->bytes.end(), data, data + n);
        return n;
    }
};

void CurlImageDownload::MultiDeleter::operator()(void* multi) const { curl_multi_cleanup(static_cast<CURLM*>(multi)); }

CurlImageDownload::CurlImageDownload(ImageDownloadOptions options) : options_(options) {
    static std::once_flag once;
    // Curl's global setup is for the whole process, so it runs once however many downloaders are
    // created.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_.reset(curl_multi_init());
}

CurlImageDownload::~CurlImageDownload() {
    // Handles are detached while the multi handle still exists; only then are they freed, and
    // multi_ goes last.
    for (auto& [id, t] : transfers_) curl_multi_remove_handle(static_cast<CURLM*>(multi_.get()), t->easy.get());
    transfers_.clear();
}

int CurlImageDownload::download(const std::string& address, OnImage onImage, OnError onError) {
    const int id = nextId_++;
    if (!allowedScheme(address)) {
        // Queued rather than reported here, so the caller has the id before onError runs in
        // poll().
        refused_.push_back(Refused{id, "only http and https addresses are downloaded", std::move(onError)});
        return id;
    }
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->address = address;
    t->onImage = std::move(onImage);
    t->onError = std::move(onError);
    t->maxBytes = options_.maxBytes;
    t->easy.reset(curl_easy_init());
    CURL* e = t->easy.get();
    if (!e || !multi_) {
        // The callback was already moved into the transfer, so it has to be taken from there.
        refused_.push_back(Refused{id, "download could not start", std::move(t->onError)});
        return id;
    }
    curl_easy_setopt(e, CURLOPT_URL, address.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // allowedScheme() sees only the first address; this applies the same limit to redirect
    // targets.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options_.timeoutMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Makes an HTTP status of 400 or above a failure, so an error page is not taken for image
    // data.
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    // Stops early when the server announces the size; write() enforces the limit when it does not.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "ludo");
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_.get()), e) != CURLM_OK) {
        refused_.push_back(Refused{id, "download could not start", std::move(t->onError)});
        return id;
    }
    transfers_.emplace(id, std::move(t));
    return id;
}

void CurlImageDownload::cancel(int id) {
    // The id may belong to a refusal not yet reported or to a running transfer. Neither callback
    // runs for what is removed here, and an unknown id does nothing.
    std::erase_if(refused_, [id](const Refused& r) { return r.id == id; });
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    curl_multi_remove_handle(static_cast<CURLM*>(multi_.get()), it->second->easy.get());
    transfers_.erase(it);
}

void CurlImageDownload::poll() {
    // Moved to a local list because an onError may call download(), which can add to refused_
    // during the loop.
    auto refused = std::move(refused_);
    refused_.clear();
    for (auto& r : refused) {
        log("Image download refused: " + r.reason);
        if (r.onError) r.onError(r.reason);
    }
    if (transfers_.empty()) return;
    auto* multi = static_cast<CURLM*>(multi_.get());
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
        // Copied now because curl's message is no longer valid once the handle is removed.
        const CURLcode result = msg->data.result;
        curl_multi_remove_handle(multi, msg->easy_handle);
        auto it = raw ? transfers_.find(raw->id) : transfers_.end();
        if (it == transfers_.end()) continue;
        // Taken out of the map before the callbacks run, so they can call download() or cancel()
        // without disturbing this transfer.
        auto t = std::move(it->second);
        transfers_.erase(it);
        std::string failure;
        std::optional<ImageHeader> header;
        // Tested first because the abort from write() reaches here as a general write error, which
        // would hide the real reason.
        if (t->tooBig || result == CURLE_FILESIZE_EXCEEDED) {
            failure = "image larger than " + std::to_string(options_.maxBytes) + " bytes";
        } else if (result != CURLE_OK) {
            // The buffer holds curl's detailed text; if it is empty, the general text for the code
            // is used.
            failure = t->errorText[0] ? t->errorText : curl_easy_strerror(result);
        } else if (!(header = checkImage(t->bytes))) {
            failure = "not a PNG or JPEG image";
        }
        if (!failure.empty()) {
            log("Image download failed: " + failure);
            if (t->onError) t->onError(failure);
            continue;
        }
        // The header is set here, since an empty failure means checkImage() succeeded. Format and
        // size come from the bytes, not from what the server claimed.
        DownloadedImage image{t->address, header->format, header->width, header->height, std::move(t->bytes)};
        if (t->onImage) t->onImage(image);
    }
}

}  // namespace ludo::net
