// Title news.
#include "server/core/NewsService.h"

#include "server/core/StoreGuard.h"
#include "server/core/Validation.h"

namespace ludo::core {

// Publishes and reads title news on top of the store. Both calls check their input against the
// settings and enter guardStore only once it has passed, so refused input never reaches the
// database. Store, clock and settings are held by reference and must outlive the service.
NewsService::NewsService(store::Store& store, const Clock& clock, const ServiceSettings& settings)
    : store_(store), clock_(clock), settings_(settings) {}

Result<TitleNewsItem> NewsService::addNews(const std::string& title, const std::string& body) {
    if (!isPlainText(title, settings_.maxNewsTitleLength)) {
        return serviceError(ErrorCode::InvalidRequest, "Invalid news title");
    }
    if (!isPlainText(body, settings_.maxNewsBodyLength, true)) {
        return serviceError(ErrorCode::InvalidRequest, "Invalid news body");
    }
    return guardStore([&]() -> Result<TitleNewsItem> {
        auto now = clock_.nowMs();
        // The store assigns the id. The answer reuses the same `now` that was passed to it, so no
        // second clock reading can differ.
        auto id = store_.addNews(title, body, now);
        return TitleNewsItem{std::to_string(id), title, body, now};
    });
}

Result<std::vector<TitleNewsItem>> NewsService::news(int count) {
    // Zero and negative counts are stopped before the cast, which would turn -1 into a huge
    // unsigned number.
    if (count < 1 || static_cast<std::size_t>(count) > settings_.maxNewsCount) {
        return serviceError(ErrorCode::InvalidRequest,
                            "News count must be 1 to " + std::to_string(settings_.maxNewsCount));
    }
    return guardStore([&]() -> Result<std::vector<TitleNewsItem>> {
        std::vector<TitleNewsItem> out;
        for (auto& row : store_.news(static_cast<std::size_t>(count))) {
            out.push_back(TitleNewsItem{std::to_string(row.id), row.title, row.body, row.timestampMs});
        }
        return out;
    });
}

}  // namespace ludo::core
