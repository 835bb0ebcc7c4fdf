// Chat presence, status reports and private messages.
#include <gtest/gtest.h>

#include "tests/server/ServicesFixture.h"

namespace ludo::core {
namespace {

using ChatPeer = testing::RecordingPeer<ChatMessage>;

// Shared setup for the chat tests: each connected player is a recording peer whose inbox the
// service fills through a callback, and a test then reads that inbox by message type with
// all<T>().
struct ChatFixture : testing::ServicesFixture {
    // Binding this here works because the base, which holds the services, is constructed before
    // the members of this struct.
    ChatService& chat = services.chat();

    ChatPeer& connect(const std::string& name) {
        auto peer = std::make_unique<ChatPeer>();
        peer->account = guest(name);
        // The game connects to chat with the token it got for the realtime application.
        auto token = services.tokens().issue(peer->account, "realtime-app").value();
        // Taken before the unique_ptr is moved away below. The peer itself stays at the same heap
        // address, so the callback and the returned reference hold even when the vector grows.
        ChatPeer* p = peer.get();
        auto id = chat.connect(ChatAuth{peer->account, peer->account, token}, "chat-app", "1.4",
                               [p](ChatMessage m) { p->inbox.push_back(std::move(m)); });
        // EXPECT and not ASSERT, since a fatal assertion returns void and this function returns a
        // reference. After a failed connect the test therefore runs on, with id 0.
        EXPECT_TRUE(id.ok());
        peer->id = id.ok() ? id.value() : 0;
        peers.push_back(std::move(peer));
        return *p;
    }
    std::vector<std::unique_ptr<ChatPeer>> peers;
};

TEST(ChatService, RefusesAUserNameThatIsNotTheTokensAccount) {
    ChatFixture f;
    auto ann = f.guest("ann");
    auto bob = f.guest("bob");
    auto token = f.services.tokens().issue(ann, "realtime-app").value();
    // The token is genuine but was issued to ann, so only the name is wrong; the next call has the
    // right name with a token nobody issued.
    EXPECT_FALSE(f.chat.connect({bob, bob, token}, "chat-app", "1.4", [](ChatMessage) {}).ok());
    EXPECT_FALSE(f.chat.connect({ann, ann, "guess"}, "chat-app", "1.4", [](ChatMessage) {}).ok());
}

TEST(ChatService, FollowersSeeStatusChangesAndOfflineOnDisconnect) {
    ChatFixture f;
    auto& ann = f.connect("ann");
    auto& bob = f.connect("bob");
    ASSERT_FALSE(ann.all<chat::Connected>().empty());
    // Bob has to be online before ann adds him, or the single update expected below would not come
    // from the add.
    f.chat.setOnlineStatus(bob.id, ChatUserStatus::Online, "");

    // Following an online account reports its status at once; an offline one is not reported.
    f.chat.addFriends(ann.id, {bob.account, "NOBODY"});
    auto updates = ann.all<chat::StatusUpdate>();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].user, bob.account);
    EXPECT_EQ(updates[0].status, ChatUserStatus::Online);

    f.chat.setOnlineStatus(bob.id, ChatUserStatus::Playing, "in a match");
    EXPECT_EQ(ann.all<chat::StatusUpdate>().back().status, ChatUserStatus::Playing);
    EXPECT_TRUE(ann.all<chat::StatusUpdate>().back().gotMessage);

    // Invisible looks offline to others.
    f.chat.setOnlineStatus(bob.id, ChatUserStatus::Invisible, "");
    EXPECT_EQ(ann.all<chat::StatusUpdate>().back().status, ChatUserStatus::Offline);
    // Back to Online first, so that the Offline expected after the disconnect is a new report and
    // not the one Invisible left as the last entry.
    f.chat.setOnlineStatus(bob.id, ChatUserStatus::Online, "");

    f.chat.disconnect(bob.id, true);
    EXPECT_EQ(ann.all<chat::StatusUpdate>().back().status, ChatUserStatus::Offline);
    EXPECT_EQ(f.chat.statusOf(bob.account), ChatUserStatus::Offline);

    // After removing the friend no more reports arrive.
    auto& bobAgain = f.connect("bob");
    f.chat.removeFriends(ann.id, {bob.account});
    // Counted after the removal, so reports that arrived earlier do not matter; only growth from
    // here on fails the test.
    auto before = ann.all<chat::StatusUpdate>().size();
    f.chat.setOnlineStatus(bobAgain.id, ChatUserStatus::Online, "");
    EXPECT_EQ(ann.all<chat::StatusUpdate>().size(), before);
    EXPECT_FALSE(f.chat.setOnlineStatus(bobAgain.id, 7, "").ok());
}

TEST(ChatService, PrivateMessageReachesTheTargetAndEchoesToTheSender) {
    ChatFixture f;
    auto& ann = f.connect("ann");
    auto& bob = f.connect("bob");
    // A bystander, connected only to show that the message goes to nobody but its target and its
    // sender.
    auto& cid = f.connect("cid");
    auto text = "INVITE_TO_PLAY_PRIVATE;Ann;500;01234567";
    ASSERT_TRUE(f.chat.sendPrivateMessage(ann.id, bob.account, text).ok());

    auto received = bob.all<chat::PrivateMessage>();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].sender, ann.account);
    EXPECT_EQ(received[0].message, text);
    auto echo = ann.all<chat::PrivateMessage>();
    ASSERT_EQ(echo.size(), 1u);
    EXPECT_EQ(echo[0].sender, ann.account);
    EXPECT_EQ(echo[0].channelName, received[0].channelName);
    EXPECT_TRUE(cid.all<chat::PrivateMessage>().empty());

    // Both ends of the length check: 3000 characters is too long, and an empty text is refused
    // too.
    EXPECT_FALSE(f.chat.sendPrivateMessage(ann.id, bob.account, std::string(3000, 'x')).ok());
    EXPECT_FALSE(f.chat.sendPrivateMessage(ann.id, bob.account, "").ok());
}

TEST(ChatService, SubscribeAnswersPerChannel) {
    ChatFixture f;
    auto& ann = f.connect("ann");
    ASSERT_TRUE(f.chat.subscribe(ann.id, {"invitationsChannel"}).ok());
    auto subscribed = ann.all<chat::Subscribed>();
    ASSERT_EQ(subscribed.size(), 1u);
    EXPECT_EQ(subscribed[0].channels, std::vector<std::string>{"invitationsChannel"});
    // Results run parallel to the channel names, one flag for each channel asked for.
    EXPECT_EQ(subscribed[0].results, std::vector<bool>{true});
}

}  // namespace
}  // namespace ludo::core
