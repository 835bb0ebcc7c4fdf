// Event payloads: round trips, the separator rules of chat texts, and refusal of bad payloads.
#include <gtest/gtest.h>

#include "match/MatchEvents.h"

using namespace ludo;
using namespace ludo::events;

// Checks how match event payloads are encoded and parsed. Encoders turn a struct, a number or an
// id into an EventPayload, and the parsers return an empty optional unless the payload has the
// expected type and form. The cases go from round trips, through texts that contain the separator,
// to refused input and the clamp on emoji indexes.
TEST(MatchEvents, EncodedPayloadsReadBack) {
    EXPECT_EQ(encode(ChatMessage{"Hi", "P1"}), EventPayload(std::string("Hi;P1")));
    EXPECT_EQ(encode(ChatEmoji{7, "P1"}), EventPayload(std::string("7;P1")));
    EXPECT_EQ(encodeNextPlayerTurn(3), EventPayload(3));
    EXPECT_EQ(encodeReadyToPlay(), EventPayload(0));

    // The name contains the separator itself, yet it must come back whole, with both ids intact.
    auto friendReq = parseAddFriend(encode(AddFriend{"A1", "Ann;the;great", "B2"}));
    ASSERT_TRUE(friendReq);
    EXPECT_EQ(friendReq->senderId, "A1");
    EXPECT_EQ(friendReq->senderName, "Ann;the;great");
    EXPECT_EQ(friendReq->addedId, "B2");
    EXPECT_EQ(parseFinishedGame(encodeFinishedGame("P9")), std::optional<std::string>("P9"));
    EXPECT_EQ(parseNextPlayerTurn(EventPayload(2)), std::optional<int>(2));
}

TEST(MatchEvents, ChatTextsSplitAtTheLastSeparator) {
    struct Case {
        std::string payload;
        std::string message;
        std::string sender;
    };
    // In ";D;PLAYER1" the cut falls at the second separator, so the first stays in the message.
    // ";X" shows that an empty message is accepted.
    const Case cases[] = {
        {";D;PLAYER1", ";D", "PLAYER1"},
        {"Hi;ABC", "Hi", "ABC"},
        {";;X", ";", "X"},
        {";X", "", "X"},
    };
    for (const auto& c : cases) {
        auto m = parseChatMessage(EventPayload(c.payload));
        ASSERT_TRUE(m) << c.payload;
        EXPECT_EQ(m->message, c.message) << c.payload;
        EXPECT_EQ(m->senderId, c.sender) << c.payload;
    }
    auto e = parseChatEmoji(encode(ChatEmoji{7, "ID;"}));  // id is after the last ';': empty
    EXPECT_FALSE(e);
    e = parseChatEmoji(encode(ChatEmoji{7, "ID"}));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->emojiIndex, 7);
}

TEST(MatchEvents, MalformedPayloadsAreRefused) {
    // Signs, blanks, fractions and hex are refused, and so is 99999999999, which a 32-bit int
    // cannot hold.
    for (const char* n : {"", "-1", "+1", " 1", "1.0", "99999999999", "0x1"}) {
        EXPECT_FALSE(parseInt(n)) << n;
    }
    // Leading zeros are read as decimal: 42, not the octal 34.
    EXPECT_EQ(parseInt("0042"), std::optional<int>(42));
    EXPECT_FALSE(parseChatMessage(std::string("no separator")));
    EXPECT_FALSE(parseChatMessage(EventPayload(3)));
    EXPECT_FALSE(parseChatEmoji(std::string("seven;ID")));
    EXPECT_FALSE(parseAddFriend(std::string("A;B")));
    EXPECT_FALSE(parseAddFriend(std::string(";name;B")));
    EXPECT_FALSE(parseNextPlayerTurn(std::string("one")));
    EXPECT_FALSE(parseNextPlayerTurn(std::monostate{}));
    EXPECT_FALSE(parseFinishedGame(std::string("")));
    EXPECT_FALSE(parseFinishedGame(EventPayload(1)));
}

TEST(MatchEvents, EmojiIndexIsClampedToThePictureTable) {
    // Valid indexes for a table of 10 are 0 to 9, so 10 and 1000 both become 9. An empty table has
    // no valid index and gives -1.
    EXPECT_EQ(clampEmojiIndex(7, 10), 7);
    EXPECT_EQ(clampEmojiIndex(10, 10), 9);
    EXPECT_EQ(clampEmojiIndex(1000, 10), 9);
    EXPECT_EQ(clampEmojiIndex(0, 0), -1);
}
