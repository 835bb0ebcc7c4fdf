// Presence on the bus.
#include "server/bus/PresenceBoard.h"

#include <nlohmann/json.hpp>

#include "server/bus/BusScripts.h"

namespace ludo::bus {
namespace {

// Status changes and private messages run as scripts, while statuses() reads the hashes directly
// with one command per user. Each script is a function static, built on first use and shared by
// all threads, so its digest is learnt once for the process. An error reply from a script becomes
// a BusError, the same exception a lost connection raises.
const Script& setStatusScript() {
    static const Script s(scripts::setStatus());
    return s;
}
const Script& goOfflineScript() {
    static const Script s(scripts::goOffline());
    return s;
}
const Script& sendPrivateScript() {
    static const Script s(scripts::sendPrivate());
    return s;
}

// The pool returns an error reply as a value, so without this a failed script would pass for
// success.
void check(const Reply& reply) {
    if (reply.isError()) throw BusError("bus script failed: " + reply.text);
}

}  // namespace

std::optional<PresenceChange> parsePresenceChange(const std::string& text) {
    // With exceptions off, bad text parses to a discarded value, which is not an object.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    try {
        // at() throws when user or status is missing, value() fills in the others:
        // {"user":"ann","status":2} gives an empty node and message.
        return PresenceChange{j.at("user").get<std::string>(), j.value("node", ""), j.at("status").get<int>(),
                              j.value("message", "")};
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

PresenceBoard::PresenceBoard(ConnectionPool& pool, std::string nodeId, int offlineStatus)
    : pool_(pool), nodeId_(std::move(nodeId)), offlineStatus_(offlineStatus) {}

void PresenceBoard::setStatus(const std::string& user, int status, const std::string& message) {
    check(pool_.run(setStatusScript(), {user, nodeId_, std::to_string(status), message}));
}

void PresenceBoard::goOffline(const std::string& user) {
    check(pool_.run(goOfflineScript(), {user, nodeId_, std::to_string(offlineStatus_)}));
}

std::map<std::string, PresenceStatus> PresenceBoard::statuses(const std::vector<std::string>& users) {
    std::map<std::string, PresenceStatus> out;
    for (const auto& user : users) {
        auto reply = pool_.command({"HMGET", "ludo:presence:" + user, "status", "message"});
        // HMGET answers one element per field, Nil for a missing one, so a user without a status
        // is skipped.
        if (reply.elements.size() != 2 || reply.elements[0].type != Reply::Type::Text) continue;
        out[user] = PresenceStatus{std::atoi(reply.elements[0].text.c_str()), reply.elements[1].text};
    }
    return out;
}

bool PresenceBoard::sendPrivate(const std::string& user, const std::string& deliveryText) {
    auto reply = pool_.run(sendPrivateScript(), {user, deliveryText});
    check(reply);
    return reply.integer == 1;
}

}  // namespace ludo::bus
