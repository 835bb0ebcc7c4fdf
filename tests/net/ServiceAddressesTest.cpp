// The game's service address may name several nodes of one deployment: they are parsed in
// order, and a client that cannot reach one moves on to the next, once round per attempt, with
// every client of the device following the list.
#include <gtest/gtest.h>

#include "platform/net/NetOptions.h"

namespace ludo::net {
namespace {

TEST(ServiceAddresses, ParsesOneOrSeveralAndRefusesMalformedLists) {
    struct Case {
        const char* text;
        bool ok;
        std::size_t count;  // 0: a single address, no list
    };
    const Case cases[] = {
        {"127.0.0.1:7780", true, 0},   {"a:1,b:2,[::1]:3", true, 3}, {"a:1,", false, 0},
        {",a:1", false, 0},            {"a:1,b", false, 0},          {"a:1,,b:2", false, 0},
    };
    for (const auto& c : cases) {
        NetOptions o;
        EXPECT_EQ(setServerAddress(o, c.text), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(o.addresses ? o.addresses->list.size() : 0u, c.count) << c.text;
    }
    NetOptions o;
    ASSERT_TRUE(setServerAddress(o, "a:1,b:2,[::1]:3"));
    EXPECT_EQ(o.host, "a");
    EXPECT_EQ(o.addresses->list[2].host, "::1");
    // A single address again drops the list.
    ASSERT_TRUE(setServerAddress(o, "c:4"));
    EXPECT_FALSE(o.addresses);
}

TEST(ServiceAddresses, AFailedAttemptGoesOnceRoundTheListAndTheClientsFollow) {
    NetOptions device;
    ASSERT_TRUE(setServerAddress(device, "a:1,b:2,c:3"));
    NetOptions realtime = device;  // another client of the same device

    auto start = currentAddress(realtime);
    EXPECT_EQ(start.address.host, "a");
    auto second = nextAddress(realtime, start.index, start.index);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->address.host, "b");
    // The device's other clients now start where the last failure left the list.
    EXPECT_EQ(currentAddress(device).address.host, "b");
    auto third = nextAddress(realtime, start.index, second->index);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->address.host, "c");
    EXPECT_FALSE(nextAddress(realtime, start.index, third->index)) << "once round, then the attempt fails";

    // A single address has nowhere else to go.
    NetOptions one;
    ASSERT_TRUE(setServerAddress(one, "a:1"));
    EXPECT_FALSE(nextAddress(one, 0, 0));
}

}  // namespace
}  // namespace ludo::net
