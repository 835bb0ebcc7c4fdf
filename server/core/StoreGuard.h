// Turns a storage failure into an internal error answer with one log line.
#pragma once

#include <string>

#include "base/Log.h"
#include "protocol/ServiceError.h"
#include "server/store/Store.h"

namespace ludo::core {

template <class Fn>
auto guardStore(Fn&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const store::StoreError& e) {
        log(std::string("Store failure: ") + e.what());
        return serviceError(ErrorCode::Internal, "Service temporarily unavailable");
    }
}

}  // namespace ludo::core
