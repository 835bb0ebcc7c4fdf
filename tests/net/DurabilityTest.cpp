// A write the server acknowledged survives kill -9: of a node on its own data directory, and of
// one node of three on one PostgreSQL while the database's client connections are ended.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <iostream>

#include "NetDevice.h"
#include "tests/support/ServerProcess.h"
#include "server/core/OpenStore.h"
#include "tests/support/Deployment.h"

namespace ludo::nettest {
namespace {

TEST(Durability, AnAcknowledgedWriteSurvivesKillNine) {
    char pattern[] = "/tmp/ludo-durable.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    std::string account;
    {
        ServerProcess server({}, dir);
        ASSERT_TRUE(server.start());
        NetDevice d(server.address());
        ASSERT_TRUE(d.goOnline("durable-player"));
        account = d.accountId();
        bool acknowledged = false;
        d.backend().updateUserData({{"Coins", "4321"}, {"PlayerName", "Durable"}}, UserDataVisibility::Public,
                                   [&] { acknowledged = true; }, nullptr);
        ASSERT_TRUE(pumpUntil({&d}, [&] { return acknowledged; }));
        server.kill9();  // no shutdown, no flush: only what was committed remains
        // The device notices the connection is gone.
        ASSERT_TRUE(pumpUntil({&d}, [&] { return !d.rec().disconnects.empty(); }));
        EXPECT_EQ(d.rec().disconnects[0], DisconnectCause::ConnectionLost);
    }
    ServerProcess again({}, dir);
    ASSERT_TRUE(again.start());
    NetDevice d(again.address());
    ASSERT_TRUE(d.goOnline("durable-player"));
    EXPECT_EQ(d.accountId(), account);
    std::optional<UserData> data;
    d.backend().getUserData("", [&](const UserData& u) { data = u; }, nullptr);
    ASSERT_TRUE(pumpUntil({&d}, [&] { return data.has_value(); }));
    EXPECT_EQ(data->at("Coins").value, "4321");
    EXPECT_EQ(data->at("PlayerName").value, "Durable");

    // The secret key file was made owner-only on the first start and kept.
    struct stat st {};
    ASSERT_EQ(::stat((dir / "data" / "secret.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    again.stop();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ludo::nettest

namespace ludo::nettest {
namespace {

// Three nodes on one PostgreSQL: twenty clients keep writing records; one node is killed and
// every client connection of the database is ended under the others. Every write any node
// acknowledged is in the database afterwards, and the surviving nodes go on acknowledging.
TEST(Durability, AcknowledgedWritesOnThreeNodesSurviveANodeKillAndEndedDatabaseConnections) {
    if (auto why = Deployment::unavailable(false)) GTEST_SKIP() << *why;
    // Flushes on: this is about what survives.
    Deployment deployment{Deployment::Options{.nodes = 3, .bus = false, .fsync = true}};
    ASSERT_TRUE(deployment.start()) << deployment.error();
    struct Writer {
        std::unique_ptr<NetDevice> device;
        int node = 0;
        int next = 0;
        bool inFlight = false;
        std::vector<int> acknowledged;
        int acknowledgedAfterTheCut = 0;
        std::chrono::steady_clock::time_point lastSent;
    };
    std::vector<Writer> writers(20);
    std::vector<NetDevice*> devices;
    for (std::size_t i = 0; i < writers.size(); ++i) {
        auto& w = writers[i];
        w.node = static_cast<int>(i) % deployment.nodes();
        w.device = std::make_unique<NetDevice>(deployment.node(w.node).address());
        devices.push_back(w.device.get());
        bool done = false;
        w.device->backend().loginWithCustomId("writer-" + std::to_string(i), true, [&](const LoginResult&) { done = true; },
                                              nullptr);
        ASSERT_TRUE(pumpUntil({w.device.get()}, [&] { return done; }));
    }
    bool cut = false;
    int refused = 0;
    // Sends while `more` holds (bounded), then waits for the answers still on their way.
    auto run = [&](const std::function<bool()>& more, std::chrono::seconds bound) {
        auto end = std::chrono::steady_clock::now() + bound;
        pumpUntil(devices, [&] {
            auto now = std::chrono::steady_clock::now();
            bool sending = more() && now < end;
            for (auto& w : writers) {
                // Paced below the per-session request rate; the killed node's clients stop.
                if (!sending || w.inFlight || (cut && w.node == 0) || now - w.lastSent < std::chrono::milliseconds(30))
                    continue;
                if (w.next >= 150) continue;  // below the record's key bound
                int n = w.next++;
                w.inFlight = true;
                w.lastSent = now;
                bool afterCut = cut;
                w.device->backend().updateUserData(
                    {{"w" + std::to_string(n), std::to_string(n)}}, UserDataVisibility::Private,
                    [&w, n, afterCut] {
                        w.inFlight = false;
                        w.acknowledged.push_back(n);
                        if (afterCut) ++w.acknowledgedAfterTheCut;
                    },
                    [&w, &refused](const ServiceError&) {
                        w.inFlight = false;
                        ++refused;
                    });
            }
            if (sending) return false;
            return std::all_of(writers.begin(), writers.end(),
                               [&](const Writer& w) { return !w.inFlight || (cut && w.node == 0); });
        }, static_cast<double>(bound.count()) + 10);
    };
    // Everyone has written a few times before the cut, and the survivors a few times after it.
    run([&] { return std::any_of(writers.begin(), writers.end(), [](const Writer& w) { return w.acknowledged.size() < 20; }); },
        std::chrono::seconds(30));
    deployment.node(0).kill9();
    cut = true;
    ASSERT_GE(deployment.postgres().terminateClients(), 1);
    run([&] {
        return std::any_of(writers.begin(), writers.end(),
                           [](const Writer& w) { return w.node != 0 && w.acknowledgedAfterTheCut < 20; });
    }, std::chrono::seconds(30));

    auto store = core::openStore(deployment.store(), 1);
    std::size_t total = 0;
    for (std::size_t i = 0; i < writers.size(); ++i) {
        auto& w = writers[i];
        auto account = store->accountByCustomId("writer-" + std::to_string(i));
        ASSERT_TRUE(account);
        auto record = store->record(account->id);
        for (int n : w.acknowledged) EXPECT_TRUE(record.count("w" + std::to_string(n))) << "writer " << i << " write " << n;
        total += w.acknowledged.size();
        EXPECT_GE(w.acknowledged.size(), 20u) << "writer " << i;
        if (w.node != 0) {
            EXPECT_GE(w.acknowledgedAfterTheCut, 20) << "writer " << i << " on node " << w.node;
        }
    }
    std::cout << "acknowledged writes checked: " << total << ", refused: " << refused << "\n";
}

}  // namespace
}  // namespace ludo::nettest
