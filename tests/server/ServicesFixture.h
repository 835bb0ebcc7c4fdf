// A server core on an in-memory store, a manual clock and a memory outbox, for service tests.
#pragma once

#include <memory>
#include <string>

#include "server/core/Services.h"
#include "server/core/OpenStore.h"
#include "tests/support/RecordingPeer.h"

namespace ludo::core::testing {

using testsupport::RecordingPeer;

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
