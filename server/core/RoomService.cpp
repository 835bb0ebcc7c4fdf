// Realtime rooms and lobby.
#include "server/core/RoomService.h"

#include <algorithm>
#include <deque>

#include "base/Log.h"
#include "server/core/Crypto.h"
#include "server/core/RateLimiter.h"
#include "server/core/RoomStream.h"
#include "server/core/Validation.h"

namespace ludo::core {
namespace {

struct Member {
    int actor = -1;
    ConnectionId connection = 0;  // 0 while his seat is held after a cut
    std::string nick;
    std::int64_t heldUntil = 0;   // while held: when the seat is given up
    std::uint64_t eventsAccepted = 0;
};

struct Room {
    std::uint64_t seq = 0;  // creation order: the random join fills the oldest room first
    std::string name;
    bool isPrivate = false;  // named by its creator: never listed, never picked at random
    bool open = true;
    bool visible = true;
    int maxPlayers = 0;
    RoomProperties props;
    std::vector<std::string> lobbyProps;
    std::vector<Member> members;  // joining order, so front() is the oldest member
    int nextActor = 1;
    int master = -1;
    std::vector<std::string> indexKeys;  // postings this room is filed under
    std::unique_ptr<RoomStream> stream;  // everything the members learn, in one order
};

struct Connection {
    ConnectionId id = 0;
    std::string account;
    std::string address;
    std::string realm;
    RealtimeSink sink;
    bool inLobby = false;
    std::string room;  // empty outside a room
    std::deque<std::int64_t> lookups;
};

// Rooms visible to each other: one application id and game version.
struct Realm {
    std::map<std::string, std::unique_ptr<Room>> rooms;      // by exact name
    std::map<std::uint64_t, Room*> bySeq;
    std::map<std::string, std::set<std::uint64_t>> index;   // lobby property value -> joinable rooms
    std::set<std::uint64_t> joinable;
    std::set<ConnectionId> lobby;
    // Lists to the lobby are coalesced: at most one per interval, the last change included.
    bool lobbyDirty = false;
    std::int64_t lastListMs = 0;
    bool listedOnce = false;
};

// Bytes a room shows in the lobby: names and text values of its lobby-visible properties.
std::size_t lobbyBytes(const std::vector<std::string>& lobbyProps, const RoomProperties& props) {
    std::size_t n = 0;
    for (const auto& key : lobbyProps) {
        n += key.size();
        if (auto it = props.find(key); it != props.end()) {
            if (const auto* text = std::get_if<std::string>(&it->second)) n += text->size();
            else n += sizeof(int);
        }
    }
    return n;
}

std::string postingKey(const std::string& key, const RoomPropertyValue& value) {
    if (const int* i = std::get_if<int>(&value)) return key + '\x1f' + "i" + std::to_string(*i);
    return key + '\x1f' + "s" + std::get<std::string>(value);
}

bool isLobbyProperty(const Room& room, const std::string& key) {
    return std::find(room.lobbyProps.begin(), room.lobbyProps.end(), key) != room.lobbyProps.end();
}

}  // namespace

struct RoomService::Impl {
    TokenService& tokens;
    const Clock& clock;
    const ServiceSettings& settings;
    std::shared_ptr<RoomStreams> streams;
    mutable std::mutex mutex;
    std::map<ConnectionId, Connection> connections;
    std::map<std::string, Realm> realms;
    ConnectionId nextConnection = 1;
    std::uint64_t nextRoomSeq = 1;
    // Lookups and joins by a name that matched no room, per address and per account.
    RateBuckets missesByAddress;
    RateBuckets missesByAccount;

    Impl(TokenService& t, const Clock& c, const ServiceSettings& s, std::shared_ptr<RoomStreams> st)
        : tokens(t),
          clock(c),
          settings(s),
          streams(st ? std::move(st) : std::make_shared<LocalRoomStreams>(s.roomBacklogEntries)),
          missesByAddress(RateAllowance{s.roomNameMissesPerMinute, 60}),
          missesByAccount(RateAllowance{s.roomNameMissesPerMinute, 60}) {}

    // False once this connection's address or account has used up its misses for now.
    bool mayLookUp(const Connection& c) {
        return missesByAddress.available(c.address) && missesByAccount.available(c.account);
    }
    void missed(const Connection& c) {
        missesByAddress.spend(c.address);
        missesByAccount.spend(c.account);
    }

    Connection* find(ConnectionId id) {
        auto it = connections.find(id);
        return it == connections.end() ? nullptr : &it->second;
    }

    int capacity(const Room& room) const {
        return room.maxPlayers > 0 ? room.maxPlayers : settings.maxPlayersPerRoom;
    }
    bool joinable(const Room& room) const {
        return !room.isPrivate && room.open && room.visible &&
               static_cast<int>(room.members.size()) < capacity(room);
    }
    static bool listed(const Room& room) { return !room.isPrivate && room.visible; }

    RoomInfo info(const Room& room) const {
        RoomInfo out;
        out.name = room.name;
        out.playerCount = static_cast<int>(room.members.size());
        out.maxPlayers = room.maxPlayers;
        out.isOpen = room.open;
        for (const auto& key : room.lobbyProps) {
            if (auto it = room.props.find(key); it != room.props.end()) out.customProperties[key] = it->second;
        }
        return out;
    }

    RealtimeRoom snapshot(const Room& room) const {
        RealtimeRoom out;
        out.name = room.name;
        out.isOpen = room.open;
        out.isVisible = room.visible;
        out.maxPlayers = room.maxPlayers;
        out.customProperties = room.props;
        out.lobbyProperties = room.lobbyProps;
        for (const auto& m : room.members) out.players.push_back(RealtimePlayer{m.actor, m.nick});
        out.masterClientActor = room.master;
        return out;
    }

    // Keeps the random-join index in step with the room: filed under each lobby-visible value
    // while it can take a player, under nothing otherwise.
    void reindex(Realm& realm, Room& room) {
        for (const auto& key : room.indexKeys) {
            auto it = realm.index.find(key);
            if (it == realm.index.end()) continue;
            it->second.erase(room.seq);
            if (it->second.empty()) realm.index.erase(it);
        }
        room.indexKeys.clear();
        realm.joinable.erase(room.seq);
        if (!joinable(room)) return;
        realm.joinable.insert(room.seq);
        for (const auto& key : room.lobbyProps) {
            auto it = room.props.find(key);
            if (it == room.props.end()) continue;
            auto posting = postingKey(key, it->second);
            realm.index[posting].insert(room.seq);
            room.indexKeys.push_back(std::move(posting));
        }
    }

    void sendLobbyList(Realm& realm, Connection& to) {
        rt::RoomList list;
        for (const auto& [seq, room] : realm.bySeq) {
            if (!listed(*room)) continue;
            if (list.rooms.size() >= settings.maxListedRooms) break;
            list.rooms.push_back(info(*room));
        }
        to.sink(std::move(list));
    }

    // Every change of a listed room would otherwise send the whole list to every lobby member:
    // with many rooms and members that is a flood one client can set off at will. So a change
    // sends at once only when the last list is older than the interval; otherwise it waits for
    // flushLobbyLists.
    void lobbyChanged(Realm& realm) {
        const auto interval = settings.lobbyListIntervalMs;
        const auto now = clock.nowMs();
        if (interval > 0 && realm.listedOnce && now - realm.lastListMs < interval) {
            realm.lobbyDirty = true;
            return;
        }
        sendLobbyLists(realm, now);
    }

    void sendLobbyLists(Realm& realm, std::int64_t now) {
        realm.lobbyDirty = false;
        realm.lastListMs = now;
        realm.listedOnce = true;
        for (auto id : realm.lobby) {
            if (auto* c = find(id)) sendLobbyList(realm, *c);
        }
    }

    bool isMaster(const Connection& c, const Room& room) const {
        for (const auto& m : room.members) {
            if (m.connection == c.id) return m.actor == room.master;
        }
        return false;
    }

    void leaveLobby(Connection& c, bool tell) {
        if (!c.inLobby) return;
        c.inLobby = false;
        realms[c.realm].lobby.erase(c.id);
        if (tell) c.sink(rt::LeftLobby{});
    }

    void enter(Connection& c, Realm& realm, Room& room, bool created) {
        leaveLobby(c, true);
        Member member{room.nextActor++, c.id, c.account};
        if (room.master < 0) room.master = member.actor;
        room.stream->append(rt::PlayerEntered{RealtimePlayer{member.actor, member.nick}});
        room.members.push_back(member);
        // Subscribed and given the snapshot in one step under the lock: the joiner's stream
        // starts exactly after the entries its snapshot already includes.
        room.stream->subscribe(member.actor, c.sink);
        c.room = room.name;
        reindex(realm, room);
        if (created) c.sink(rt::CreatedRoom{});
        c.sink(rt::JoinedRoom{snapshot(room), member.actor, room.stream->lastSeq()});
        if (listed(room)) lobbyChanged(realm);
    }

    // Takes a member out of his room, as the others learn in the stream; removes an emptied room.
    void removeMember(Realm& realm, std::map<std::string, std::unique_ptr<Room>>::iterator it,
                      std::vector<Member>::iterator pos) {
        Room& room = *it->second;
        RealtimePlayer gone{pos->actor, pos->nick};
        room.members.erase(pos);
        room.stream->unsubscribe(gone.actorNumber);
        room.stream->append(rt::PlayerLeft{gone});
        if (room.members.empty()) {
            room.open = false;  // unfiles it
            reindex(realm, room);
            bool wasListed = listed(room);
            realm.bySeq.erase(room.seq);
            realm.rooms.erase(it);
            if (wasListed) lobbyChanged(realm);
        } else {
            if (gone.actorNumber == room.master) {
                const Member& oldest = room.members.front();
                room.master = oldest.actor;
                room.stream->append(rt::MasterClientSwitched{RealtimePlayer{oldest.actor, oldest.nick}});
            }
            reindex(realm, room);
            if (listed(room)) lobbyChanged(realm);
        }
    }

    std::vector<Member>::iterator memberOf(Room& room, ConnectionId id) {
        return std::find_if(room.members.begin(), room.members.end(),
                            [&](const Member& m) { return m.connection == id; });
    }

    void leave(Connection& c, bool tell) {
        if (c.room.empty()) return;
        auto& realm = realms[c.realm];
        auto it = realm.rooms.find(c.room);
        c.room.clear();
        if (it != realm.rooms.end()) {
            auto pos = memberOf(*it->second, c.id);
            if (pos != it->second->members.end()) removeMember(realm, it, pos);
        }
        if (tell) {
            c.sink(rt::LeftRoom{});
            c.sink(rt::ConnectedToMaster{});
        }
    }

    // A cut without a goodbye: the seat stays his for the grace period; the others learn that
    // he is reconnecting, in stream order. Nothing else about the room changes meanwhile.
    void hold(Connection& c) {
        auto& realm = realms[c.realm];
        auto it = realm.rooms.find(c.room);
        c.room.clear();
        if (it == realm.rooms.end()) return;
        Room& room = *it->second;
        auto pos = memberOf(room, c.id);
        if (pos == room.members.end()) return;
        pos->connection = 0;
        pos->heldUntil = clock.nowMs() + settings.reconnectGraceMs;
        room.stream->unsubscribe(pos->actor);
        room.stream->append(rt::PlayerReconnecting{RealtimePlayer{pos->actor, pos->nick}});
    }

    // Seats whose grace has passed are given up with the usual departure.
    void expireHeld() {
        const auto now = clock.nowMs();
        for (auto& [key, realm] : realms) {
            for (auto it = realm.rooms.begin(); it != realm.rooms.end();) {
                auto next = std::next(it);
                Room& room = *it->second;
                for (;;) {
                    auto pos = std::find_if(room.members.begin(), room.members.end(), [&](const Member& m) {
                        return m.connection == 0 && m.heldUntil <= now;
                    });
                    if (pos == room.members.end()) break;
                    log("Realtime seat of " + pos->nick + " given up after the reconnect grace");
                    const bool last = room.members.size() == 1;
                    removeMember(realm, it, pos);
                    if (last) break;  // the room is gone
                }
                it = next;
            }
        }
    }

    Room* roomOf(Connection& c) {
        if (c.room.empty()) return nullptr;
        auto& realm = realms[c.realm];
        auto it = realm.rooms.find(c.room);
        return it == realm.rooms.end() ? nullptr : it->second.get();
    }

    std::optional<ServiceError> checkProperties(const RoomProperties& props, std::size_t existing) const {
        if (props.size() + existing > settings.maxRoomProperties) {
            return serviceError(ErrorCode::LimitExceeded, "Too many room properties");
        }
        for (const auto& [key, value] : props) {
            if (!isPlainText(key, settings.maxPropertyKeyLength)) {
                return serviceError(ErrorCode::InvalidRequest, "Invalid room property name");
            }
            if (const auto* text = std::get_if<std::string>(&value);
                text != nullptr && !isUtf8(*text, settings.maxPropertyTextLength)) {
                return serviceError(ErrorCode::InvalidRequest, "Room property " + key + " is too long");
            }
        }
        return std::nullopt;
    }

    // The random join's matching rule: the oldest joinable room of the realm whose lobby-visible
    // properties hold every expected value (and of that size, when maxPlayers is set).
    Room* randomMatch(Realm& realm, const RoomProperties& expected, int maxPlayers) {
        // The smallest posting among the expected values bounds the candidates.
        const std::set<std::uint64_t>* candidates = &realm.joinable;
        for (const auto& [key, value] : expected) {
            auto it = realm.index.find(postingKey(key, value));
            if (it == realm.index.end()) return nullptr;
            if (it->second.size() < candidates->size()) candidates = &it->second;
        }
        for (auto seq : *candidates) {
            Room& room = *realm.bySeq.at(seq);
            if (maxPlayers > 0 && room.maxPlayers != maxPlayers) continue;
            bool all = std::all_of(expected.begin(), expected.end(), [&](const auto& kv) {
                auto p = room.props.find(kv.first);
                return isLobbyProperty(room, kv.first) && p != room.props.end() && p->second == kv.second;
            });
            if (all) return &room;
        }
        return nullptr;
    }

    // Checks the options and files a new, empty room in the realm; the caller enters it.
    Result<Room*> makeRoom(Connection& c, Realm& realm, const std::string& name, const RoomOptions& options) {
        if (!name.empty() && !isPlainText(name, settings.maxRoomNameLength)) {
            return serviceError(ErrorCode::InvalidRequest, "Invalid room name");
        }
        if (options.maxPlayers < 0 || options.maxPlayers > settings.maxPlayersPerRoom) {
            return serviceError(ErrorCode::InvalidRequest, "Invalid maximum of players");
        }
        if (auto bad = checkProperties(options.customProperties, 0)) return *bad;
        if (options.lobbyProperties.size() > settings.maxLobbyProperties ||
            lobbyBytes(options.lobbyProperties, options.customProperties) > settings.maxLobbyPropertyBytes) {
            return serviceError(ErrorCode::LimitExceeded, "Too many or too large lobby properties");
        }
        for (const auto& key : options.lobbyProperties) {
            if (!isPlainText(key, settings.maxPropertyKeyLength)) {
                return serviceError(ErrorCode::InvalidRequest, "Invalid lobby property name");
            }
        }
        std::string roomName = name;
        if (roomName.empty()) {
            do {
                roomName = randomHex(8);
            } while (realm.rooms.count(roomName) != 0);
        } else if (realm.rooms.count(roomName) != 0) {
            return serviceError(ErrorCode::RoomNameTaken, "A game with this name already exists");
        }
        auto room = std::make_unique<Room>();
        room->seq = nextRoomSeq++;
        room->name = roomName;
        room->isPrivate = !name.empty();
        room->open = options.isOpen;
        room->visible = options.isVisible;
        room->maxPlayers = options.maxPlayers;
        room->props = options.customProperties;
        room->lobbyProps = options.lobbyProperties;
        room->stream = streams->open(c.realm, roomName);
        Room* stored = room.get();
        realm.bySeq[stored->seq] = stored;
        realm.rooms.emplace(roomName, std::move(room));
        return stored;
    }
};

RoomService::RoomService(TokenService& tokens, const Clock& clock, const ServiceSettings& settings,
                         std::shared_ptr<RoomStreams> streams)
    : impl_(std::make_unique<Impl>(tokens, clock, settings, std::move(streams))) {}

RoomService::~RoomService() = default;

Result<ConnectionId> RoomService::connect(const RealtimeAuth& auth, const std::string& applicationId,
                                          const std::string& gameVersion, RealtimeSink sink,
                                          const std::string& peerAddress) {
    if (!isPlainText(applicationId, 128, true) || !isPlainText(gameVersion, 32, true)) {
        return serviceError(ErrorCode::InvalidRequest, "Invalid application id or version");
    }
    auto account = impl_->tokens.verify(auth.token, auth.userName, applicationId);
    if (!account) return account.error();
    if (!auth.userId.empty() && auth.userId != account.value()) {
        return serviceError(ErrorCode::TokenInvalid, "Token was issued to another user");
    }
    std::lock_guard lock(impl_->mutex);
    Connection c;
    c.id = impl_->nextConnection++;
    c.account = account.value();
    c.address = peerAddress;
    c.realm = applicationId + '\n' + gameVersion;
    c.sink = std::move(sink);
    auto id = c.id;
    auto& stored = impl_->connections.emplace(id, std::move(c)).first->second;
    stored.sink(rt::ConnectedToMaster{});
    return id;
}

void RoomService::disconnect(ConnectionId connection, DisconnectCause cause) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return;
    if (cause == DisconnectCause::ConnectionLost && impl_->settings.reconnectGraceMs > 0 && !c->room.empty()) {
        impl_->hold(*c);
    }
    impl_->leave(*c, false);
    impl_->leaveLobby(*c, false);
    if (cause != DisconnectCause::ConnectionLost) c->sink(rt::Disconnected{cause});
    impl_->connections.erase(connection);
}

namespace {
ServiceError unknownConnection() { return serviceError(ErrorCode::NotConnected, "Not connected"); }
// The room's state is the master client's to change; the others see it change.
ServiceError notMaster() {
    return serviceError(ErrorCode::NotMasterClient, "Only the master client changes the room");
}
}  // namespace

Status RoomService::joinLobby(ConnectionId connection) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return unknownConnection();
    if (!c->room.empty()) return serviceError(ErrorCode::AlreadyInRoom, "Leave the room first");
    auto& realm = impl_->realms[c->realm];
    c->inLobby = true;
    realm.lobby.insert(c->id);
    c->sink(rt::JoinedLobby{});
    impl_->sendLobbyList(realm, *c);
    return ok();
}

Status RoomService::leaveLobby(ConnectionId connection) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return unknownConnection();
    if (!c->inLobby) return serviceError(ErrorCode::NotInLobby, "Not in the lobby");
    impl_->leaveLobby(*c, true);
    return ok();
}

Status RoomService::findRoom(ConnectionId connection, std::uint64_t requestId, const std::string& name) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return unknownConnection();
    auto now = impl_->clock.nowMs();
    while (!c->lookups.empty() && c->lookups.front() <= now - 60'000) c->lookups.pop_front();
    if (static_cast<int>(c->lookups.size()) >= impl_->settings.maxRoomLookupsPerMinute) {
        c->sink(rt::RoomLookupFailed{requestId, serviceError(ErrorCode::LimitExceeded,
                                                             "Too many room lookups, try again later")});
        return ok();
    }
    if (!impl_->mayLookUp(*c)) {
        c->sink(rt::RoomLookupFailed{requestId, serviceError(ErrorCode::LimitExceeded,
                                                             "Too many games not found, try again later")});
        return ok();
    }
    c->lookups.push_back(now);
    auto& realm = impl_->realms[c->realm];
    auto it = isPlainText(name, impl_->settings.maxRoomNameLength) ? realm.rooms.find(name) : realm.rooms.end();
    if (it == realm.rooms.end()) {
        impl_->missed(*c);
        c->sink(rt::RoomLookupFailed{requestId, serviceError(ErrorCode::RoomNotFound, "Game does not exist")});
    } else {
        c->sink(rt::RoomFound{requestId, impl_->info(*it->second)});
    }
    return ok();
}

Status RoomService::joinRandomRoom(ConnectionId connection, const RoomProperties& expected, int maxPlayers) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return unknownConnection();
    auto fail = [&](const ServiceError& error) {
        c->sink(rt::JoinRandomFailed{error});
        return ok();
    };
    if (!c->room.empty()) return fail(serviceError(ErrorCode::AlreadyInRoom, "Already in a room"));
    if (auto bad = impl_->checkProperties(expected, 0)) return fail(*bad);
    auto& realm = impl_->realms[c->realm];
    Room* room = impl_->randomMatch(realm, expected, maxPlayers);
    if (room == nullptr) return fail(serviceError(ErrorCode::NoMatchFound, "No match found"));
    impl_->enter(*c, realm, *room, false);
    return ok();
}

Status RoomService::createRoom(ConnectionId connection, const std::string& name, const RoomOptions& options) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return unknownConnection();
    if (!c->room.empty()) {
        c->sink(rt::CreateRoomFailed{serviceError(ErrorCode::AlreadyInRoom, "Already in a room")});
        return ok();
    }
    auto& realm = impl_->realms[c->realm];
    auto made = impl_->makeRoom(*c, realm, name, options);
    if (!made) {
        c->sink(rt::CreateRoomFailed{made.error()});
        return ok();
    }
    impl_->enter(*c, realm, *made.value(), true);
    return ok();
}

Status RoomService::joinRandomOrCreateRoom(ConnectionId connection, const RoomProperties& expected,
                                           int maxPlayers, const RoomOptions& options) {
    // One lock from the search to the entry: two players asking at the same instant cannot both
    // miss each other's room, because the second search runs after the first room is filed.
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return unknownConnection();
    auto fail = [&](const ServiceError& error) {
        c->sink(rt::CreateRoomFailed{error});
        return ok();
    };
    if (!c->room.empty()) return fail(serviceError(ErrorCode::AlreadyInRoom, "Already in a room"));
    if (auto bad = impl_->checkProperties(expected, 0)) return fail(*bad);
    auto& realm = impl_->realms[c->realm];
    if (Room* room = impl_->randomMatch(realm, expected, maxPlayers)) {
        impl_->enter(*c, realm, *room, false);
        return ok();
    }
    // The service names the room, as for any room found at random.
    auto made = impl_->makeRoom(*c, realm, "", options);
    if (!made) return fail(made.error());
    impl_->enter(*c, realm, *made.value(), true);
    return ok();
}

Status RoomService::joinRoom(ConnectionId connection, const std::string& name) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return unknownConnection();
    auto fail = [&](ErrorCode code, std::string message) {
        c->sink(rt::JoinRoomFailed{serviceError(code, std::move(message))});
        return ok();
    };
    if (!c->room.empty()) return fail(ErrorCode::AlreadyInRoom, "Already in a room");
    if (!impl_->mayLookUp(*c)) return fail(ErrorCode::LimitExceeded, "Too many games not found, try again later");
    auto& realm = impl_->realms[c->realm];
    auto it = realm.rooms.find(name);
    if (it == realm.rooms.end()) {
        impl_->missed(*c);
        return fail(ErrorCode::RoomNotFound, "Game does not exist");
    }
    Room& room = *it->second;
    if (!room.open) return fail(ErrorCode::RoomClosed, "Game closed");
    if (static_cast<int>(room.members.size()) >= impl_->capacity(room)) {
        return fail(ErrorCode::RoomFull, "Game full");
    }
    impl_->enter(*c, realm, room, false);
    return ok();
}

Status RoomService::leaveRoom(ConnectionId connection) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return unknownConnection();
    if (c->room.empty()) return serviceError(ErrorCode::NotInRoom, "Not in a room");
    impl_->leave(*c, true);
    return ok();
}

Status RoomService::setRoomOpen(ConnectionId connection, bool open) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return unknownConnection();
    Room* room = impl_->roomOf(*c);
    if (room == nullptr) return serviceError(ErrorCode::NotInRoom, "Not in a room");
    if (room->open == open) return ok();
    if (!impl_->isMaster(*c, *room)) return notMaster();
    room->open = open;
    auto& realm = impl_->realms[c->realm];
    impl_->reindex(realm, *room);
    room->stream->append(rt::RoomFlagsChanged{room->open, room->visible});
    if (Impl::listed(*room)) impl_->lobbyChanged(realm);
    return ok();
}

Status RoomService::setRoomVisible(ConnectionId connection, bool visible) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return unknownConnection();
    Room* room = impl_->roomOf(*c);
    if (room == nullptr) return serviceError(ErrorCode::NotInRoom, "Not in a room");
    if (room->visible == visible) return ok();
    if (!impl_->isMaster(*c, *room)) return notMaster();
    bool wasListed = Impl::listed(*room);
    room->visible = visible;
    auto& realm = impl_->realms[c->realm];
    impl_->reindex(realm, *room);
    room->stream->append(rt::RoomFlagsChanged{room->open, room->visible});
    if (wasListed || Impl::listed(*room)) impl_->lobbyChanged(realm);
    return ok();
}

Status RoomService::setRoomProperties(ConnectionId connection, const RoomProperties& properties) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return unknownConnection();
    Room* room = impl_->roomOf(*c);
    if (room == nullptr) return serviceError(ErrorCode::NotInRoom, "Not in a room");
    if (!impl_->isMaster(*c, *room)) return notMaster();
    std::size_t fresh = 0;
    for (const auto& kv : properties) fresh += room->props.count(kv.first) == 0 ? 1 : 0;
    if (auto bad = impl_->checkProperties(properties, 0)) return *bad;
    if (room->props.size() + fresh > impl_->settings.maxRoomProperties) {
        return serviceError(ErrorCode::LimitExceeded, "Too many room properties");
    }
    bool lobbyTouched = false;
    for (const auto& kv : properties) lobbyTouched = lobbyTouched || isLobbyProperty(*room, kv.first);
    if (lobbyTouched) {
        RoomProperties merged = room->props;
        for (const auto& [key, value] : properties) merged[key] = value;
        if (lobbyBytes(room->lobbyProps, merged) > impl_->settings.maxLobbyPropertyBytes) {
            return serviceError(ErrorCode::LimitExceeded, "Lobby properties too large");
        }
    }
    for (const auto& [key, value] : properties) room->props[key] = value;
    auto& realm = impl_->realms[c->realm];
    if (lobbyTouched) impl_->reindex(realm, *room);
    room->stream->append(rt::RoomPropertiesChanged{properties});
    if (lobbyTouched && Impl::listed(*room)) impl_->lobbyChanged(realm);
    return ok();
}

Status RoomService::raiseEvent(ConnectionId connection, int code, const EventPayload& payload) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return unknownConnection();
    if (code < 0 || code > 255) return serviceError(ErrorCode::InvalidRequest, "Event code must be 0 to 255");
    if (const auto* text = std::get_if<std::string>(&payload);
        text != nullptr && !isUtf8(*text, impl_->settings.maxEventTextLength)) {
        return serviceError(ErrorCode::InvalidRequest, "Event payload too long or not text");
    }
    Room* room = impl_->roomOf(*c);
    if (room == nullptr) return serviceError(ErrorCode::NotInRoom, "Not in a room");
    // The sender's actor number is stamped here, never taken from the client; a connection
    // that is not (or no longer) a member has none and is not heard.
    int sender = -1;
    for (const auto& m : room->members) {
        if (m.connection == c->id) sender = m.actor;
    }
    if (sender < 0) return serviceError(ErrorCode::NotInRoom, "Not in a room");
    for (auto& m : room->members) {
        if (m.actor == sender) ++m.eventsAccepted;
    }
    room->stream->append(rt::Event{RealtimeEvent{code, sender, payload}}, sender);
    return ok();
}

Status RoomService::rejoinRoom(ConnectionId connection, const std::string& name, std::uint64_t lastSeq) {
    std::lock_guard lock(impl_->mutex);
    auto* c = impl_->find(connection);
    if (c == nullptr) return unknownConnection();
    auto fail = [&](ErrorCode code, std::string message) {
        c->sink(rt::RejoinFailed{serviceError(code, std::move(message))});
        return ok();
    };
    if (!c->room.empty()) return fail(ErrorCode::AlreadyInRoom, "Already in a room");
    auto& realm = impl_->realms[c->realm];
    auto it = realm.rooms.find(name);
    if (it == realm.rooms.end()) return fail(ErrorCode::RoomNotFound, "Game does not exist");
    Room& room = *it->second;
    // The seat is the account's: only the account that held it takes it back.
    auto pos = std::find_if(room.members.begin(), room.members.end(),
                            [&](const Member& m) { return m.nick == c->account; });
    if (pos == room.members.end()) return fail(ErrorCode::NotInRoom, "Your seat is no longer held");
    auto missed = room.stream->entriesAfter(lastSeq);
    if (!missed) {
        // Too far behind to catch up: the seat is given up now rather than at the end of the
        // grace, since the client takes the connection-lost road.
        if (pos->connection != 0) {
            if (auto* old = impl_->find(pos->connection)) old->room.clear();
        }
        log("Realtime rejoin of " + c->account + " refused: missed entries no longer kept");
        impl_->removeMember(realm, it, pos);
        return fail(ErrorCode::LimitExceeded, "Missed too much of the game to catch up");
    }
    const bool wasHeld = pos->connection == 0;
    // The old connection may not have been noticed dead yet: the new one replaces it.
    if (!wasHeld) {
        if (auto* old = impl_->find(pos->connection)) old->room.clear();
    }
    impl_->leaveLobby(*c, true);
    pos->connection = c->id;
    pos->heldUntil = 0;
    c->room = room.name;
    const int actor = pos->actor;
    const RealtimePlayer player{actor, pos->nick};
    c->sink(rt::Rejoined{actor, room.stream->lastSeq(), pos->eventsAccepted});
    for (auto& kept : *missed) {
        if (kept.skipActor != actor) c->sink(std::move(kept.entry));
    }
    // He hears of his own return too, after what he missed and before anything new: it marks
    // the point of the stream from which his device plays on.
    c->sink(rt::PlayerReconnected{player});
    room.stream->subscribe(actor, c->sink);
    if (wasHeld) room.stream->append(rt::PlayerReconnected{player}, actor);
    return ok();
}

void RoomService::expireHeldSeats() {
    std::lock_guard lock(impl_->mutex);
    impl_->expireHeld();
}

void RoomService::flushLobbyLists() {
    std::lock_guard lock(impl_->mutex);
    const auto now = impl_->clock.nowMs();
    for (auto& [key, realm] : impl_->realms) {
        if (realm.lobbyDirty && now - realm.lastListMs >= impl_->settings.lobbyListIntervalMs)
            impl_->sendLobbyLists(realm, now);
    }
}

std::size_t RoomService::roomCount() const {
    std::lock_guard lock(impl_->mutex);
    std::size_t n = 0;
    for (const auto& [key, realm] : impl_->realms) n += realm.rooms.size();
    return n;
}

std::size_t RoomService::connectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections.size();
}

}  // namespace ludo::core
