// Store selection.
#include "server/core/OpenStore.h"

#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"

namespace ludo::core {

// Picks the engine by the address alone: whatever PostgresStore does not recognise as its own is
// opened as SQLite, where poolSize has no effect.
std::unique_ptr<store::Store> openStore(const std::string& address, std::size_t poolSize) {
    if (store::PostgresStore::isAddress(address)) {
        store::PostgresStore::Options options;
        options.poolSize = poolSize;
        return std::make_unique<store::PostgresStore>(address, options);
    }
    return std::make_unique<store::SqliteStore>(address);
}

}  // namespace ludo::core
