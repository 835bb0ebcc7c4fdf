// One server core for every device of a process: SQLite in memory (or a file), a mail outbox in
// memory, and a clock that may follow the test's virtual time so tokens and tickets expire
// without sleeping. Devices get their clients from makeClients (InprocClients.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/core/Services.h"

namespace ludo::inproc {

struct ServicesOptions {
    std::string databasePath = ":memory:";
    // Seconds of virtual time; the services' clock is startMs plus this. Empty: wall clock.
    std::function<double()> timeSource;
    std::int64_t startMs = 1'700'000'000'000;
    // Default: the settings for tests (cheapest password hashing).
    std::optional<core::ServiceSettings> settings{};
};

class Services {
public:
    explicit Services(ServicesOptions options = {});

    core::Services& core() { return *core_; }
    std::shared_ptr<core::Services> shared() const { return core_; }
    core::MemoryMailOutbox& mail() { return *mail_; }

private:
    std::shared_ptr<core::MemoryMailOutbox> mail_;
    std::shared_ptr<core::Services> core_;
};

}  // namespace ludo::inproc
