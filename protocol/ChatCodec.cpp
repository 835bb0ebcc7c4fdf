// JSON of the chat protocol.
#include "protocol/ChatCodec.h"

#include "protocol/RealtimeCodec.h"

namespace ludo::codec {
namespace {

// Turns chat messages and commands into JSON texts and back, each an object whose "t" names its
// type. A client sends hello and commands through encode and reads the answers with
// decodeChatMessage; the service encodes ChatMessage and uses decodeChatHello and
// decodeChatCommand on objects its caller has already parsed. Reading is lenient towards the
// service and strict towards clients, where these bounds are passed to the json helpers. A field
// renamed in an encoder must be renamed in the matching decoder too.
constexpr std::size_t kMaxIdText = 128;
constexpr std::size_t kMaxTokenText = 512;
constexpr std::size_t kMaxListItems = 1000;
constexpr std::size_t kMaxMessageText = 16 * 1024;

// Joins several lambdas into one callable: each is a base class, and the using line puts their
// call operators into one overload set. std::visit then picks by type, and a variant alternative
// without a lambda fails to compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Lets Overloaded{...} deduce the lambda types, which have no names to write out.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

ServiceError invalid(std::string message) { return serviceError(ErrorCode::InvalidRequest, std::move(message)); }

// Lenient reads of what the service sends: a missing or mistyped text is empty.
std::vector<std::string> texts(const Json& v) {
    std::vector<std::string> out;
    // Anything but an array gives an empty list, and elements that are not texts are skipped:
    // ["a", 3, "b"] becomes a, b.
    if (v.is_array())
        for (const auto& s : v)
            if (s.is_string()) out.push_back(s.get<std::string>());
    return out;
}
std::string textOrEmpty(const Json& m, const char* key) {
    auto it = m.find(key);
    return it != m.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string encode(const ChatMessage& message) {
    using namespace chat;
    // Refusals leave here through encodeRefusal, so the empty value of the Refused lambda below is
    // never sent; it exists because std::visit needs a case for each alternative.
    if (auto refused = std::get_if<Refused>(&message)) return encodeRefusal(refused->error, refused->re);
    Json j = std::visit(
        Overloaded{
            [](const Connected&) { return Json{{"t", "connected"}}; },
            [](const Subscribed& m) {
                std::vector<bool> results(m.results.begin(), m.results.end());
                return Json{{"t", "subscribed"}, {"channels", m.channels}, {"results", results}};
            },
            [](const Unsubscribed& m) { return Json{{"t", "unsubscribed"}, {"channels", m.channels}}; },
            [](const StatusUpdate& m) {
                Json out{{"t", "status"}, {"user", m.user}, {"status", m.status}, {"gotMessage", m.gotMessage}};
                // Without gotMessage the text is left out, so a receiver can tell no message from
                // an empty one.
                if (m.gotMessage) out["message"] = m.message;
                return out;
            },
            [](const PrivateMessage& m) {
                return Json{{"t", "pm"}, {"from", m.sender}, {"message", m.message}, {"channel", m.channelName}};
            },
            [](const Disconnected&) { return Json{{"t", "bye"}, {"cause", "server"}}; },
            [](const Refused&) { return Json(); },
        },
        message);
    return json::dump(j);
}

Result<ChatMessage> decodeChatMessage(std::string_view text) {
    auto parsed = json::parseObject(text);
    if (!parsed || !parsed->contains("t") || !(*parsed)["t"].is_string()) {
        return invalid("message ignored: not a typed JSON object");
    }
    const Json& m = *parsed;
    const std::string type = m["t"].get<std::string>();
    if (type == "connected") return ChatMessage{chat::Connected{}};
    if (type == "subscribed") {
        chat::Subscribed s{texts(m.value("channels", Json::array())), {}};
        // A result that is not a boolean counts as false: [true, 1, false] is read as true, false,
        // false.
        if (m.contains("results") && m["results"].is_array())
            for (const auto& r : m["results"]) s.results.push_back(r.is_boolean() && r.get<bool>());
        return ChatMessage{std::move(s)};
    }
    if (type == "unsubscribed") return ChatMessage{chat::Unsubscribed{texts(m.value("channels", Json::array()))}};
    if (type == "status") {
        // A missing status counts as 0, which is Offline, while a value json::int32 does not take
        // rejects the message.
        auto status = json::int32(m.value("status", Json(0)));
        if (!status) return invalid("status message malformed");
        return ChatMessage{chat::StatusUpdate{textOrEmpty(m, "user"), *status, json::boolean(m, "gotMessage").value_or(false),
                                              textOrEmpty(m, "message")}};
    }
    if (type == "pm") {
        return ChatMessage{chat::PrivateMessage{textOrEmpty(m, "from"), textOrEmpty(m, "message"), textOrEmpty(m, "channel")}};
    }
    if (type == "bye") return ChatMessage{chat::Disconnected{}};
    // A refusal is a successfully decoded message; the error side of Result is kept for text that
    // could not be read.
    if (type == "error") return ChatMessage{chat::Refused{error(m), textOrEmpty(m, "re")}};
    return invalid("message of unknown type ignored: " + type);
}

std::string encode(const chatc::Hello& hello) {
    Json j{{"t", "hello"},
           {"v", json::kProtocolVersion},
           {"userId", hello.auth.userId},
           {"userName", hello.auth.userName},
           {"token", hello.auth.token},
           {"appId", hello.appId},
           {"appVersion", hello.appVersion}};
    return json::dump(j);
}

// The types pm and bye also occur in ChatMessage, where pm has other fields: here it carries to,
// there from and channel. A text therefore has to go to the decoder of its own direction.
std::string encode(const ChatCommand& command) {
    using namespace chatc;
    Json j = std::visit(
        Overloaded{
            [](const Subscribe& c) { return Json{{"t", "subscribe"}, {"channels", c.channels}}; },
            [](const Unsubscribe& c) { return Json{{"t", "unsubscribe"}, {"channels", c.channels}}; },
            [](const SetStatus& c) { return Json{{"t", "setStatus"}, {"status", c.status}, {"message", c.message}}; },
            [](const AddFriends& c) { return Json{{"t", "addFriends"}, {"users", c.users}}; },
            [](const RemoveFriends& c) { return Json{{"t", "removeFriends"}, {"users", c.users}}; },
            [](const PrivateMessage& c) { return Json{{"t", "pm"}, {"to", c.target}, {"message", c.message}}; },
            [](const Bye&) { return Json{{"t", "bye"}}; },
        },
        command);
    return json::dump(j);
}

Result<chatc::Hello> decodeChatHello(const Json& msg) {
    auto userId = json::optionalText(msg, "userId", kMaxIdText);
    auto userName = json::text(msg, "userName", kMaxIdText);
    auto token = json::text(msg, "token", kMaxTokenText);
    auto appId = json::optionalText(msg, "appId", kMaxIdText);
    auto appVersion = json::optionalText(msg, "appVersion", kMaxIdText);
    if (!userId || !userName || !token || !appId || !appVersion) {
        return invalid("hello needs userName and token (texts); userId, appId, appVersion are texts if given");
    }
    return chatc::Hello{ChatAuth{*userId, *userName, *token}, *appId, *appVersion};
}

Result<ChatCommand> decodeChatCommand(const std::string& type, const Json& msg) {
    using namespace chatc;
    if (type == "subscribe" || type == "unsubscribe") {
        auto channels = json::textListField(msg, "channels", kMaxListItems, kMaxIdText);
        // An empty channel list is refused here; the friend commands below have no such check on
        // users.
        if (!channels || channels->empty()) return invalid(type + " needs channels []");
        if (type == "subscribe") return ChatCommand{Subscribe{std::move(*channels)}};
        return ChatCommand{Unsubscribe{std::move(*channels)}};
    }
    if (type == "setStatus") {
        // The range matches ChatUserStatus, Offline (0) to Playing (6); a new code needs this
        // bound and the reason text raised too.
        auto value = json::integer(msg, "status", 0, 6);
        // An absent message becomes an empty text, so a status of 2 alone gives SetStatus{2, ""};
        // one that is present but not accepted refuses the command.
        auto message = msg.contains("message") ? json::text(msg, "message", kMaxMessageText, true)
                                               : std::optional<std::string>("");
        if (!value || !message) return invalid("setStatus needs status (0..6)");
        return ChatCommand{SetStatus{static_cast<int>(*value), std::move(*message)}};
    }
    if (type == "addFriends" || type == "removeFriends") {
        auto ids = json::textListField(msg, "users", kMaxListItems, kMaxIdText);
        if (!ids) return invalid(type + " needs users []");
        if (type == "addFriends") return ChatCommand{AddFriends{std::move(*ids)}};
        return ChatCommand{RemoveFriends{std::move(*ids)}};
    }
    if (type == "pm") {
        auto to = json::text(msg, "to", kMaxIdText);
        auto message = json::text(msg, "message", kMaxMessageText, true);
        if (!to || !message) return invalid("pm needs to and message");
        return ChatCommand{PrivateMessage{std::move(*to), std::move(*message)}};
    }
    if (type == "bye") return ChatCommand{Bye{}};
    return invalid("unknown message type");
}

}  // namespace ludo::codec
