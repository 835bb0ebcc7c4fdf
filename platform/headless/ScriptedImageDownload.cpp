// Scripted answers to picture downloads.
#include "platform/headless/ScriptedImageDownload.h"

#include <utility>

namespace ludo::headless {

// Neither callback runs here, so the caller has the id before any answer arrives.
int ScriptedImageDownload::download(const std::string& address, OnImage onImage, OnError onError) {
    requested.push_back(address);
    waiting_.push_back({next_, address, std::move(onImage), std::move(onError)});
    return next_++;
}

void ScriptedImageDownload::cancel(int id) {
    std::erase_if(waiting_, [id](const Waiting& w) { return w.id == id; });
}

void ScriptedImageDownload::poll() {
    // Emptied first, so a download started from a callback waits for the next poll() and does not
    // disturb this loop.
    auto due = std::move(waiting_);
    waiting_.clear();
    for (auto& w : due) {
        // Looked up now, so an image set after the request still counts.
        auto it = images.find(w.address);
        if (it == images.end())
            w.onError("not found");
        else
            w.onImage(it->second);
    }
}

}  // namespace ludo::headless
