// One connection of a realtime or chat service test and everything the service sent it, in
// order, with typed views of it.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "server/core/Sinks.h"

namespace ludo::testsupport {

// One connection of a realtime or chat test and everything the service sent it.
template <class Message>
struct RecordingPeer {
    std::string account;
    core::ConnectionId id = 0;
    std::vector<Message> inbox;

    template <class T>
    std::vector<T> all() const {
        std::vector<T> out;
        for (const auto& m : inbox) {
            if (const T* t = std::get_if<T>(&m)) out.push_back(*t);
        }
        return out;
    }
    template <class T>
    bool got() const { return !all<T>().empty(); }
    template <class T>
    T last() const { return all<T>().back(); }
};

}  // namespace ludo::testsupport
