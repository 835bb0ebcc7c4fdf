// Turns a storage failure into an internal error answer with one log line. Every service call
// that reaches the store runs inside this guard, so no store failure travels past a service.
#pragma once

#include <string>
#include <type_traits>

#include "base/Log.h"
#include "protocol/ServiceError.h"
#include "server/store/Store.h"

namespace ludo::core {

// A call that answers a Result or Status answers the internal error; one with nothing to answer
// (a logout) only logs; one that answers a plain value (an optional row) answers an empty one.
template <class Fn>
auto guardStore(Fn&& fn) -> decltype(fn()) {
    using Answer = decltype(fn());
    try {
        return fn();
    } catch (const store::StoreError& e) {
        log(std::string("Store failure: ") + e.what());
        if constexpr (std::is_void_v<Answer>) {
            return;
        } else if constexpr (std::is_constructible_v<Answer, ServiceError>) {
            return serviceError(ErrorCode::Internal, "Service temporarily unavailable");
        } else {
            return Answer{};
        }
    }
}

}  // namespace ludo::core
