// Opens the store the services run on, so callers outside the server need not know which
// engine it is: a "postgresql://" address opens the PostgreSQL store with a pool of that many
// connections; a path (or ":memory:") opens the embedded SQLite store.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "server/store/Store.h"

namespace ludo::core {

// Throws store::StoreError when the database cannot be opened or migrated.
std::unique_ptr<store::Store> openStore(const std::string& address, std::size_t poolSize = 8);

}  // namespace ludo::core
