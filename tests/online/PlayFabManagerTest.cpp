// Coin and item updates of the local record, and the chat connection's reconnection pace.
#include <gtest/gtest.h>

#include "config/GameManager.h"
#include "online/PlayFabManager.h"
#include "base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessDevice.h"
#include "tests/support/RecordingBackend.h"

namespace ludo {
namespace {

using testing::entry;

// Checks how the online manager changes the player's record and sends the change, how it enters
// the game scene, and how it spaces its chat reconnections. The fixture puts a real manager on a
// backend that only records: a test sets the record in the GameManager, calls the manager and
// reads the updates in the order they were sent. The backend has to be installed before the
// manager is created. The chat test adds a service that refuses each connection and counts the
// attempts as virtual time passes.
struct ManagerOnRecordingBackend : ::testing::Test {
    headless::HeadlessDevice device;
    Device::Scope scope{device};
    testing::RecordingBackend* backend;
    PlayFabManager* manager;

    ManagerOnRecordingBackend() {
        auto owned = std::make_unique<testing::RecordingBackend>();
        // Taken before ownership passes to the device, so the tests can still read the recorded
        // updates.
        backend = owned.get();
        device.setService<IBackend>(std::move(owned));
        manager = &PlayFabManager::createIn(device.engine());
        device.frame();
    }
};

TEST_F(ManagerOnRecordingBackend, APurchaseSendsCoinsFirstThenTheItem) {
    GameManager& gm = GameManager::Instance();
    // An owned item is written as ;'n' and added at the end: 3 added to ;'1' gives ;'1';'3', and 2
    // added to an empty list gives ;'2'.
    gm.myPlayerData = MyPlayerData(UserData{{"Coins", entry("5000")}, {"Chats", entry(";'1'")}, {"Emoji", entry("")}}, false);
    // The argument is a change, but the update carries the new total: 5000 - 5000 is sent as "0".
    manager->addCoinsRequest(-5000);
    manager->updateBoughtChats(3);
    // A change of zero is still sent, which makes four updates in all and puts the emoji at index
    // 3.
    manager->addCoinsRequest(-0);
    manager->UpdateBoughtEmojis(2);
    ASSERT_EQ(backend->updates.size(), 4u);
    EXPECT_EQ(backend->updates[0].changes, (std::map<std::string, std::string>{{"Coins", "0"}}));
    EXPECT_EQ(backend->updates[1].changes, (std::map<std::string, std::string>{{"Chats", ";'1';'3'"}}));
    EXPECT_EQ(backend->updates[3].changes, (std::map<std::string, std::string>{{"Emoji", ";'2'"}}));
    EXPECT_TRUE(MyPlayerData::ownsItem(gm.myPlayerData.GetChats(), 3));
    EXPECT_EQ(gm.myPlayerData.GetCoins(), 0);
}

TEST_F(ManagerOnRecordingBackend, AnUpdateOnARecordWithoutTheListIsAbandoned) {
    GameManager& gm = GameManager::Instance();
    // Neither item list is in this record, which is not the same as an empty list. The chat update
    // sends nothing and logs that.
    gm.myPlayerData = MyPlayerData(UserData{{"Coins", entry("10")}}, false);
    LogCapture cap;
    manager->updateBoughtChats(1);
    EXPECT_TRUE(backend->updates.empty());
    EXPECT_TRUE(cap.contains("Chats not updated"));
    // Emoji answers "error" for a missing key, and that text is what gets extended.
    manager->UpdateBoughtEmojis(0);
    ASSERT_EQ(backend->updates.size(), 1u);
    EXPECT_EQ(backend->updates[0].changes.at("Emoji"), "error;'0'");
}

TEST_F(ManagerOnRecordingBackend, TheGameSceneLoadsOnceWhoeverAsksFirst) {
    int builds = 0;
    device.engine().registerScene("GameScene", [&](Engine&) { ++builds; });
    GameManager& gm = GameManager::Instance();
    // Two direct calls and two events, some before the scene is up and some after, must add up to
    // a single build.
    manager->LoadGameScene();
    manager->OnEvent(174, {}, 2);
    // 171 with bit 8 set is 427, and its low 8 bits are 171 again.
    manager->OnEvent(171 | 0x100, {}, 2);  // only the low 8 bits name the event
    device.frame();
    manager->LoadGameScene();
    device.frame();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(gm.GameScene, "GameScene");
    EXPECT_TRUE(gm.gameSceneStarted);
    // The events above may have changed the count, so the check is relative: the two events below
    // raise it by one together.
    int ready = gm.readyPlayersCount;
    manager->OnEvent(179, 0, 3);
    manager->OnEvent(172, {}, 3);
    EXPECT_EQ(gm.readyPlayersCount, ready + 1);
}

TEST(PlayFabManager, ChatReconnectionBacksOff) {
    // The first retry is immediate, then the delay doubles from 1 s. After 16 would come 32, which
    // is cut to 30, and it stays there.
    float expected[] = {0, 1, 2, 4, 8, 16, 30, 30, 30};
    for (int n = 0; n < 9; ++n) EXPECT_FLOAT_EQ(PlayFabManager::chatReconnectDelay(n), expected[n]) << n;
}

// A chat service that refuses every connection.
class RefusingChat : public IChat {
public:
    int connects = 0;
    // The refusal is only noted here and delivered by service(), so the caller is never told of it
    // from inside its own connect call.
    void connect(const ChatAuth&, const std::string&, const std::string&) override {
        ++connects;
        refusePending_ = true;
    }
    void disconnect() override {}
    ChatState state() const override { return ChatState::Disconnected; }
    bool isConnected() const override { return false; }
    const std::string& userId() const override { return id_; }
    void service() override {
        if (!refusePending_) return;
        // Cleared before the listeners are told, because a listener may connect again at once and
        // set it; clearing it afterwards would lose that second refusal.
        refusePending_ = false;
        // The loop walks the list itself, so a listener must not add or remove listeners during
        // this call.
        for (auto* l : listeners_) l->onDisconnected();
    }
    bool subscribe(const std::vector<std::string>&) override { return false; }
    bool unsubscribe(const std::vector<std::string>&) override { return false; }
    bool setOnlineStatus(int, const std::string&) override { return false; }
    bool addFriends(const std::vector<std::string>&) override { return false; }
    bool removeFriends(const std::vector<std::string>&) override { return false; }
    bool sendPrivateMessage(const std::string&, const std::string&) override { return false; }
    void addListener(IChatListener& l) override { listeners_.push_back(&l); }
    void removeListener(IChatListener& l) override { std::erase(listeners_, &l); }

private:
    std::string id_;
    bool refusePending_ = false;
    std::vector<IChatListener*> listeners_;
};

TEST_F(ManagerOnRecordingBackend, AnUnreachableChatServiceIsNotHammered) {
    auto chat = std::make_unique<RefusingChat>();
    RefusingChat* refusing = chat.get();
    device.setService<IChat>(std::move(chat));
    manager->connectToChat();
    device.frame();
    device.frame();
    EXPECT_EQ(refusing->connects, 2);  // the first reconnection is immediate
    // The delays 1, 2, 4, 8 and 16 end at 31 s with seven attempts made, and further ones fall at
    // about 61 and 91 s. That makes about nine, and the bounds leave room for frame timing.
    device.advance(120.0);
    // 1, 2, 4, 8, 16, then every 30 s: far from one attempt per frame.
    EXPECT_GE(refusing->connects, 8);
    EXPECT_LE(refusing->connects, 11);
}

}  // namespace
}  // namespace ludo
