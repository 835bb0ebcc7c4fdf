// Title news: items with title, body and time, read newest first.
#pragma once

#include <string>
#include <vector>

#include "protocol/BackendTypes.h"
#include "protocol/ServiceError.h"
#include "server/core/Clock.h"
#include "server/core/Settings.h"
#include "server/store/Store.h"

namespace ludo::core {

class NewsService {
public:
    NewsService(store::Store& store, const Clock& clock, const ServiceSettings& settings);

    // Stamped with the service clock; answers the item as stored.
    Result<TitleNewsItem> addNews(const std::string& title, const std::string& body);
    // count 1..maxNewsCount.
    Result<std::vector<TitleNewsItem>> news(int count);

private:
    store::Store& store_;
    const Clock& clock_;
    const ServiceSettings& settings_;
};

}  // namespace ludo::core
