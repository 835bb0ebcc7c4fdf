// A write the server acknowledged survives kill -9 and a restart on the same data directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "NetDevice.h"
#include "ServerProcess.h"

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
