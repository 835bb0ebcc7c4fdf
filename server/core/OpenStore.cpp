// Store selection.
#include "server/core/OpenStore.h"

#include "server/store/SqliteStore.h"

namespace ludo::core {

std::unique_ptr<store::Store> openStore(const std::string& path) {
    return std::make_unique<store::SqliteStore>(path);
}

}  // namespace ludo::core
