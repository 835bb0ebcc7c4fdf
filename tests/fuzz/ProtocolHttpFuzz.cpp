// One HTTP request to the backend routes, as the HTTP session hands it over after reading it:
// the path, the bearer ticket and the body. Each input runs against a fresh in-memory server
// core holding one signed-in player, a second account and a news item, so every route can be
// reached and no input depends on the ones before it. Whatever a client sends, the answer must
// be a JSON object with a status the client can act on; a 500 from a client's request alone is
// a server fault.
//
// Input: line 1 the path, line 2 the ticket ("@" for the signed-in player's own), the rest the
// body, in which "@friend" stands for the second account's id.
#include <memory>
#include <string>

#include "server/core/Services.h"
#include "server/net/BackendRoutes.h"
#include "server/net/ServerSettings.h"
#include "server/core/OpenStore.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ludo;

namespace {

server::ServerSettings routeSettings() {
    server::ServerSettings s;
    // The per-session rate depends on wall time; lift it so answers depend on the input only.
    s.requestsPerSecond = 1e12;
    s.requestBurst = 1e12;
    return s;
}

struct World {
    World()
        : clock(std::make_shared<core::ManualClock>()),
          mail(std::make_shared<core::MemoryMailOutbox>()),
          services(core::openStore(":memory:"), clock, mail,
                   core::ServiceSettings::forTests()),
          routes(services, settings) {
        auto player = services.accounts().loginWithCustomId("", "fuzz-player", true);
        LUDO_FUZZ_CHECK(player.ok());
        ticket = player.value().ticket;
        auto other = services.accounts().loginWithCustomId("", "fuzz-friend", true);
        LUDO_FUZZ_CHECK(other.ok());
        otherId = other.value().accountId;
        LUDO_FUZZ_CHECK(services.news().addNews("Title", "Body;picture.png").ok());
    }

    server::ServerSettings settings = routeSettings();
    std::shared_ptr<core::ManualClock> clock;
    std::shared_ptr<core::MemoryMailOutbox> mail;
    core::Services services;
    server::BackendRoutes routes;
    std::string ticket;
    std::string otherId;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::string target(in.line());
    std::string bearer(in.line());
    std::string body(in.rest());

    World world;
    if (bearer == "@") bearer = world.ticket;
    for (auto at = body.find("@friend"); at != std::string::npos; at = body.find("@friend", at))
        body.replace(at, 7, world.otherId);
    auto answer = world.routes.handle(target, body, bearer);

    LUDO_FUZZ_CHECK(answer.status != 500);
    LUDO_FUZZ_CHECK(answer.status == 200 || (answer.status >= 400 && answer.status < 600));
    auto parsed = server::wire::parseObject(answer.body);
    LUDO_FUZZ_CHECK(parsed.has_value());
    if (answer.status != 200) LUDO_FUZZ_CHECK(parsed->contains("error"));
    return 0;
}
