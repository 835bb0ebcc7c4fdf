// A server core on an in-memory store, a manual clock and a memory outbox, for service tests.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "server/core/Services.h"
#include "server/core/OpenStore.h"

namespace ludo::core::testing {

// One connection of a realtime or chat test and everything the service sent it.
template <class Message>
struct RecordingPeer {
    std::string account;
    ConnectionId id = 0;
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

struct ServicesFixture {
    explicit ServicesFixture(ServiceSettings settings = ServiceSettings::forTests())
        : clock(std::make_shared<ManualClock>()),
          mail(std::make_shared<MemoryMailOutbox>()),
          services(core::openStore(":memory:"), clock, mail, std::move(settings)) {}

    // A fresh guest account and its id.
    std::string guest(const std::string& customId) {
        auto grant = services.accounts().loginWithCustomId("", customId, true);
        return grant.ok() ? grant.value().accountId : std::string();
    }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<MemoryMailOutbox> mail;
    Services services;
};

}  // namespace ludo::core::testing
