// Chat presence and private messages.
#include "server/core/ChatService.h"

#include <map>
#include <mutex>
#include <set>

#include "server/core/Validation.h"

namespace ludo::core {
namespace {

// Chat state for one node, held in maps that all sit behind one mutex. Connecting verifies the
// token, stores the connection with its sink and opens a presence entry for the account; later
// calls find the connection by id, change the maps and push the outcome into sinks before the lock
// is released. A status change runs from the presence entry to the local followers and, when a bus
// is attached, to the other nodes. Calls coming in from the bus reach local sinks only and are not
// stored here.
struct ChatConnection {
    ConnectionId id = 0;
    std::string account;
    ChatSink sink;
    std::set<std::string> channels;
    // Mirrors Impl::followers: an id in this set means followers[id] holds this connection. Change
    // both together, because disconnect uses this set to find the entries to remove.
    std::set<std::string> following;
};

// Lives from an account's first connection to its last disconnect, in step with byAccount. The
// defaults show a freshly connected account as Offline until it sets a status.
struct Presence {
    int status = ChatUserStatus::Offline;
    std::string message;
    bool hasMessage = false;
};

// Whatever leaves this node or reaches another user must pass through this mapping, or Invisible
// would be revealed.
int shownStatus(int status) {
    return status == ChatUserStatus::Invisible ? ChatUserStatus::Offline : status;
}

}  // namespace

struct ChatService::Impl {
    TokenService& tokens;
    const ServiceSettings& settings;
    mutable ServiceLock mutex;
    std::map<ConnectionId, ChatConnection> connections;
    // An account's set is erased once empty, so finding a key here means the account is connected
    // to this node. Message routing and remoteStatus rely on that.
    std::map<std::string, std::set<ConnectionId>> byAccount;
    std::map<std::string, std::set<ConnectionId>> followers;  // account -> connections following it
    std::map<std::string, Presence> presence;                  // accounts with a connection
    // Starts at 1, so the 0 a ChatConnection is built with is not an issued id.
    ConnectionId nextConnection = 1;
    PresenceBus* bus = nullptr;

    Impl(TokenService& t, const ServiceSettings& s) : tokens(t), settings(s) {}

    // Null for an unknown or closed id. The pointer refers to a map node, so it survives other
    // inserts and erases but dangles once this connection is erased. Hold the mutex while using
    // it.
    ChatConnection* find(ConnectionId id) {
        auto it = connections.find(id);
        return it == connections.end() ? nullptr : &it->second;
    }

    int statusOf(const std::string& account) const {
        auto it = presence.find(account);
        return it == presence.end() ? ChatUserStatus::Offline : shownStatus(it->second.status);
    }

    // Tells the followers here, and the other nodes, what an account connected here shows.
    void report(const std::string& account) {
        if (bus != nullptr) {
            auto p = presence.find(account);
            int shown = statusOf(account);
            // The text goes out only with a visible status: an Invisible account with the message
            // "busy" is announced as Offline with an empty string.
            bus->announce(account, shown,
                          p != presence.end() && shown != ChatUserStatus::Offline ? p->second.message : std::string());
        }
        tellFollowers(account);
    }
    // Local followers only. The update is built from the presence entry as it is now, so callers
    // must change or erase that entry first.
    void tellFollowers(const std::string& account) {
        auto it = followers.find(account);
        if (it == followers.end()) return;
        auto p = presence.find(account);
        chat::StatusUpdate update;
        update.user = account;
        update.status = statusOf(account);
        if (p != presence.end() && update.status != ChatUserStatus::Offline) {
            update.gotMessage = p->second.hasMessage;
            update.message = p->second.message;
        }
        // Iterates the live follower set, which is why a sink may not call back into the service:
        // removing a follower here would invalidate the loop.
        for (auto id : it->second) {
            if (auto* c = find(id)) c->sink(update);
        }
    }

    bool validIds(const std::vector<std::string>& ids) const {
        for (const auto& id : ids) {
            if (!isPlainText(id, 64)) return false;
        }
        return true;
    }
};

ChatService::ChatService(TokenService& tokens, const ServiceSettings& settings)
    : impl_(std::make_unique<Impl>(tokens, settings)) {}

ChatService::~ChatService() = default;

Result<ConnectionId> ChatService::connect(const ChatAuth& auth, const std::string& applicationId,
                                          const std::string& appVersion, ChatSink sink) {
    if (!isPlainText(applicationId, 128, true) || !isPlainText(appVersion, 32, true)) {
        return serviceError(ErrorCode::InvalidRequest, "Invalid application id or version");
    }
    // Verified before the lock is taken, so a token check does not hold up other chat traffic. The
    // account used from here on is the one the token yields.
    auto account = impl_->tokens.verify(auth.token, auth.userName, {});
    if (!account) return account.error();
    if (!auth.userId.empty() && auth.userId != account.value()) {
        return serviceError(ErrorCode::TokenInvalid, "Token was issued to another user");
    }
    std::lock_guard lock(impl_->mutex);
    ChatConnection c;
    c.id = impl_->nextConnection++;
    c.account = account.value();
    c.sink = std::move(sink);
    auto id = c.id;
    auto& stored = impl_->connections.emplace(id, std::move(c)).first->second;
    impl_->byAccount[stored.account].insert(id);
    // True only for the account's first connection here. A second device leaves the existing
    // status untouched and causes no new announcement.
    bool first = impl_->presence.try_emplace(stored.account).second;
    stored.sink(chat::Connected{});
    // Known to the other nodes at once, so private messages find this node before any status.
    if (first && impl_->bus != nullptr) impl_->bus->announce(stored.account, ChatUserStatus::Offline, "");
    return id;
}

void ChatService::disconnect(ConnectionId connection, bool tellClient) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return;
    // Withdraws this connection from the follower sets while c->following still exists, dropping
    // sets that become empty.
    for (const auto& followed : c->following) {
        auto it = impl_->followers.find(followed);
        if (it == impl_->followers.end()) continue;
        it->second.erase(connection);
        if (it->second.empty()) impl_->followers.erase(it);
    }
    // Must come before the erase below, which destroys the sink.
    if (tellClient) c->sink(chat::Disconnected{});
    // A copy, since the string inside the connection dies with the erase on the next line.
    auto account = c->account;
    impl_->connections.erase(connection);
    auto& own = impl_->byAccount[account];
    own.erase(connection);
    if (own.empty()) {
        impl_->byAccount.erase(account);
        // Read before the presence entry goes. An account that was Offline or Invisible looks the
        // same to followers afterwards, so they are told nothing.
        bool wasShown = impl_->statusOf(account) != ChatUserStatus::Offline;
        impl_->presence.erase(account);
        if (impl_->bus != nullptr) impl_->bus->gone(account);
        // With the entry gone this reports Offline. It calls tellFollowers, not report, because
        // the bus has already heard of the departure through gone.
        if (wasShown) impl_->tellFollowers(account);
    }
}

Status ChatService::subscribe(ConnectionId connection, const std::vector<std::string>& channels) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return serviceError(ErrorCode::NotConnected, "Not connected");
    // All names are checked before any is added, so one invalid name refuses the whole request and
    // leaves the channels unchanged.
    for (const auto& name : channels) {
        if (!isPlainText(name, impl_->settings.maxChannelNameLength)) {
            return serviceError(ErrorCode::InvalidRequest, "Invalid channel name");
        }
    }
    chat::Subscribed answer;
    for (const auto& name : channels) {
        // A channel already held is accepted even at the limit. With maxChannels 2 and "a" held,
        // asking for "b", "c", "a" answers true, false, true.
        bool accepted = c->channels.count(name) != 0 || c->channels.size() < impl_->settings.maxChannels;
        if (accepted) c->channels.insert(name);
        answer.channels.push_back(name);
        answer.results.push_back(accepted);
    }
    c->sink(std::move(answer));
    return ok();
}

Status ChatService::unsubscribe(ConnectionId connection, const std::vector<std::string>& channels) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return serviceError(ErrorCode::NotConnected, "Not connected");
    // Erasing a name that is not held does nothing, and the answer still lists every requested
    // name.
    for (const auto& name : channels) c->channels.erase(name);
    c->sink(chat::Unsubscribed{channels});
    return ok();
}

Status ChatService::setOnlineStatus(ConnectionId connection, int status, const std::string& message) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return serviceError(ErrorCode::NotConnected, "Not connected");
    // A range check, so it depends on Offline and Playing being the lowest and highest status
    // codes.
    if (status < ChatUserStatus::Offline || status > ChatUserStatus::Playing) {
        return serviceError(ErrorCode::InvalidRequest, "Unknown status code");
    }
    if (!isPlainText(message, impl_->settings.maxChatMessageLength, true)) {
        return serviceError(ErrorCode::InvalidRequest, "Invalid status message");
    }
    // Shared by all the account's connections: the latest call wins, and the status stays if the
    // connection that set it closes while another remains.
    auto& p = impl_->presence[c->account];
    p.status = status;
    p.message = message;
    p.hasMessage = !message.empty();
    impl_->report(c->account);
    return ok();
}

Status ChatService::addFriends(ConnectionId connection, const std::vector<std::string>& userIds) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return serviceError(ErrorCode::NotConnected, "Not connected");
    if (!impl_->validIds(userIds)) return serviceError(ErrorCode::InvalidRequest, "Invalid user id");
    std::size_t fresh = 0;
    // Ids already followed do not count against the limit. With 98 followed and a limit of 100,
    // two known and two new ids give 98 + 2 and pass. Beyond the limit nothing is added.
    for (const auto& id : userIds) fresh += c->following.count(id) == 0 ? 1 : 0;
    if (c->following.size() + fresh > impl_->settings.maxFollowedUsers) {
        return serviceError(ErrorCode::LimitExceeded, "Too many friends followed");
    }
    std::vector<std::string> elsewhere;
    for (const auto& id : userIds) {
        // An id followed before, or repeated in the list, is skipped and not reported again.
        if (!c->following.insert(id).second) continue;
        impl_->followers[id].insert(connection);
        // Not connected here, so the status has to come from the bus; such ids are collected for a
        // single lookup after the loop.
        if (impl_->byAccount.count(id) == 0) {
            elsewhere.push_back(id);
            continue;
        }
        int shown = impl_->statusOf(id);
        if (shown != ChatUserStatus::Offline) {
            const auto& p = impl_->presence[id];
            c->sink(chat::StatusUpdate{id, shown, p.hasMessage, p.message});
        }
    }
    if (impl_->bus != nullptr && !elsewhere.empty()) {
        for (const auto& [id, shown] : impl_->bus->lookup(elsewhere)) {
            if (shown.status != ChatUserStatus::Offline)
                c->sink(chat::StatusUpdate{id, shown.status, !shown.message.empty(), shown.message});
        }
    }
    return ok();
}

Status ChatService::removeFriends(ConnectionId connection, const std::vector<std::string>& userIds) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return serviceError(ErrorCode::NotConnected, "Not connected");
    for (const auto& id : userIds) {
        if (c->following.erase(id) == 0) continue;
        auto it = impl_->followers.find(id);
        if (it == impl_->followers.end()) continue;
        it->second.erase(connection);
        if (it->second.empty()) impl_->followers.erase(it);
    }
    return ok();
}

Status ChatService::sendPrivateMessage(ConnectionId connection, const std::string& target,
                                       const std::string& message) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return serviceError(ErrorCode::NotConnected, "Not connected");
    if (!isPlainText(target, 64)) return serviceError(ErrorCode::InvalidRequest, "Invalid user id");
    if (!isPlainText(message, impl_->settings.maxChatMessageLength)) {
        return serviceError(ErrorCode::InvalidRequest, "Invalid message");
    }
    // One channel name per pair, the same whichever side sends.
    const auto& a = c->account < target ? c->account : target;
    const auto& b = c->account < target ? target : c->account;
    chat::PrivateMessage out{c->account, message, a + ":" + b};
    if (auto it = impl_->byAccount.find(target); it != impl_->byAccount.end()) {
        for (auto id : it->second) {
            // Matters when users write to themselves: the sending connection gets only the echo
            // below, while their other devices get the message here.
            if (id == connection) continue;
            if (auto* to = impl_->find(id)) to->sink(out);
        }
    } else if (impl_->bus != nullptr) {
        impl_->bus->deliver(target, out);
    }
    // Echoed whether or not the target was reached, so neither the echo nor ok() confirms
    // delivery.
    c->sink(out);
    return ok();
}

// Does not announce accounts that are already connected, hence the rule to attach first. Null
// turns sharing off.
void ChatService::attachBus(PresenceBus* bus) {
    std::lock_guard lock(impl_->mutex);
    impl_->bus = bus;
}

// The status is passed on but not kept, so addFriends has to ask the bus when someone starts
// following a remote account later.
void ChatService::remoteStatus(const std::string& account, int shownStatus, const std::string& message) {
    std::lock_guard lock(impl_->mutex);
    // Connected here as well: what this node holds is what its followers were told.
    if (impl_->byAccount.count(account) != 0) return;
    auto it = impl_->followers.find(account);
    if (it == impl_->followers.end()) return;
    chat::StatusUpdate update{account, shownStatus, shownStatus != ChatUserStatus::Offline && !message.empty(),
                              shownStatus != ChatUserStatus::Offline ? message : std::string()};
    for (auto id : it->second) {
        if (auto* c = impl_->find(id)) c->sink(update);
    }
}

void ChatService::remotePrivateMessage(const std::string& target, const chat::PrivateMessage& message) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->byAccount.find(target);
    if (it == impl_->byAccount.end()) return;
    // No connection is skipped and nothing is echoed, as the sending node has already answered the
    // sender.
    for (auto id : it->second) {
        if (auto* to = impl_->find(id)) to->sink(message);
    }
}

// Knows this node's accounts only; one connected solely to another node reads as Offline.
int ChatService::statusOf(const std::string& userId) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->statusOf(userId);
}

// Counts connections, so an account on two devices counts twice.
std::size_t ChatService::connectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections.size();
}

}  // namespace ludo::core
