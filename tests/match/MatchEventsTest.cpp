// Event payloads: round trips, the separator rules of chat texts, and refusal of bad payloads.
#include <gtest/gtest.h>

#include "match/MatchEvents.h"

using namespace ludo;
using namespace ludo::events;

TEST(MatchEvents, EncodedPayloadsReadBack) {
    EXPECT_EQ(encode(DiceRoll{6, 2}), EventPayload(std::string("6;2")));
    EXPECT_EQ(encode(PawnMove{3, 1, 6}), EventPayload(std::string("3;1;6")));
    EXPECT_EQ(encodeNextPlayerTurn(3), EventPayload(3));
    EXPECT_EQ(encodeReadyToPlay(), EventPayload(0));

    auto roll = parseDiceRoll(encode(DiceRoll{4, 3}));
    ASSERT_TRUE(roll);
    EXPECT_EQ(roll->value, 4);
    EXPECT_EQ(roll->playerIndex, 3);
    auto move = parsePawnMove(encode(PawnMove{2, 0, 5}));
    ASSERT_TRUE(move);
    EXPECT_EQ(move->pawnIndex, 2);
    EXPECT_EQ(move->playerIndex, 0);
    EXPECT_EQ(move->steps, 5);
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
    const EventPayload bad[] = {
        std::monostate{}, EventPayload(5), std::string(""), std::string("6"),
        std::string("6;"), std::string("x;1"), std::string("6;1;2"), std::string(" 6;1"),
        std::string("6;+1"), std::string("99999999999;1"), std::string("6.0;1"),
    };
    for (const auto& p : bad) EXPECT_FALSE(parseDiceRoll(p));
    EXPECT_FALSE(parsePawnMove(std::string("1;2")));
    EXPECT_FALSE(parsePawnMove(std::string("1;2;3;4")));
    EXPECT_FALSE(parsePawnMove(std::string("a;2;3")));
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
    EXPECT_EQ(clampEmojiIndex(7, 10), 7);
    EXPECT_EQ(clampEmojiIndex(10, 10), 9);
    EXPECT_EQ(clampEmojiIndex(1000, 10), 9);
    EXPECT_EQ(clampEmojiIndex(-3, 10), 0);
    EXPECT_EQ(clampEmojiIndex(0, 0), -1);
}
