// Realtime rooms and lobby.
#include "server/core/RoomService.h"

#include <algorithm>
#include <deque>
#include <functional>

#include "base/Log.h"
#include "server/core/Crypto.h"
#include "server/core/RateLimiter.h"
#include "server/core/RoomDraws.h"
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
    bool remote = false;          // a shared room's member on another node (or leaving from here)
    bool dice = false;  // his device plays checked dice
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
    bool shared = false;                 // a copy of a room in the shared state
    std::unique_ptr<RoomDraws> draws;
    // Connections of members who left a checked match before its end: its seed is theirs too.
    std::vector<ConnectionId> leftDuringDraws;
    // Taken by events, which hold the service's lock only shared: appends of two events to
    // one stream stay one after the other, while other rooms relay at the same time.
    std::mutex eventMutex;
};

struct Connection {
    ConnectionId id = 0;
    std::string account;
    std::string address;
    std::string realm;
    RealtimeSink sink;
    RoomEntrySink entrySink;  // the room stream's entries
    bool inLobby = false;
    std::string room;  // empty outside a room
    std::deque<std::int64_t> lookups;
    bool dice = false;  // the hello listed checked dice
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

// A room's name in the shared state carries its realm: "<application id>\x1f<version>\x1f<name>"
// (names and realms are plain text, so the separator cannot occur in them).
constexpr char kRealmSeparator = '\x1f';
std::string sharedName(const std::string& realm, const std::string& room) {
    std::string out = realm;
    std::replace(out.begin(), out.end(), '\n', kRealmSeparator);
    return out + kRealmSeparator + room;
}
// The realm key and the room's own name of a shared name.
std::pair<std::string, std::string> splitSharedName(const std::string& shared) {
    auto cut = shared.rfind(kRealmSeparator);
    if (cut == std::string::npos) return {};
    std::string realm = shared.substr(0, cut);
    std::replace(realm.begin(), realm.end(), kRealmSeparator, '\n');
    return {realm, shared.substr(cut + 1)};
}
// The quick-match index a join-or-create files its room under: the realm, the expected lobby
// values and the seat count, so a quick match only ever draws rooms it may take.
std::string quickKey(const std::string& realm, const RoomProperties& expected, int seats) {
    std::string key = sharedName(realm, "");
    for (const auto& [name, value] : expected) key += postingKey(name, value) + kRealmSeparator;
    return key + std::to_string(seats);
}

ServiceError sharedStateLost() {
    return serviceError(ErrorCode::Internal, "This node has lost its shared state; try another address");
}

ServiceError refusedBy(SharedRooms::Refusal refusal) {
    switch (refusal) {
        case SharedRooms::Refusal::NoRoom: return serviceError(ErrorCode::RoomNotFound, "Game does not exist");
        case SharedRooms::Refusal::RoomExists:
            return serviceError(ErrorCode::RoomNameTaken, "A game with this name already exists");
        case SharedRooms::Refusal::RoomClosed: return serviceError(ErrorCode::RoomClosed, "Game closed");
        case SharedRooms::Refusal::RoomFull: return serviceError(ErrorCode::RoomFull, "Game full");
        case SharedRooms::Refusal::NotMember: return serviceError(ErrorCode::NotInRoom, "Not in a room");
        case SharedRooms::Refusal::NotMaster:
            return serviceError(ErrorCode::NotMasterClient, "Only the master client changes the room");
        case SharedRooms::Refusal::Unavailable: break;
    }
    return sharedStateLost();
}

ServiceError unknownConnection() { return serviceError(ErrorCode::NotConnected, "Not connected"); }

}  // namespace

struct RoomService::Impl {
    TokenService& tokens;
    const Clock& clock;
    const ServiceSettings& settings;
    std::shared_ptr<RoomStreams> streams;
    SharedRooms* shared = nullptr;
    mutable ServiceLock mutex;
    std::map<ConnectionId, Connection> connections;
    std::map<std::string, Realm> realms;
    ConnectionId nextConnection = 1;
    std::uint64_t nextRoomSeq = 1;
    // Lookups and joins by a name that matched no room, per address and per account.
    RateBuckets missesByAddress;
    RateBuckets missesByAccount;
    // Finished draw records wait here until the lock is released (the archive writes a store).
    std::vector<dice::DrawRecord> finishedDraws;
    DrawArchive archive;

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

    // The checks every event passes and the room it goes to. It only finds, never inserts, so
    // the service's lock held shared is enough.
    struct EventTarget {
        Connection* connection;
        Room* room;
    };
    Result<EventTarget> eventTarget(ConnectionId id, int code, const EventPayload& payload) {
        auto* c = find(id);
        if (c == nullptr) return unknownConnection();
        if (code < 0 || code > 255) return serviceError(ErrorCode::InvalidRequest, "Event code must be 0 to 255");
        if (const auto* text = std::get_if<std::string>(&payload);
            text != nullptr && !isUtf8(*text, settings.maxEventTextLength)) {
            return serviceError(ErrorCode::InvalidRequest, "Event payload too long or not text");
        }
        if (c->room.empty()) return serviceError(ErrorCode::NotInRoom, "Not in a room");
        auto realm = realms.find(c->realm);
        if (realm == realms.end()) return serviceError(ErrorCode::NotInRoom, "Not in a room");
        auto it = realm->second.rooms.find(c->room);
        if (it == realm->second.rooms.end()) return serviceError(ErrorCode::NotInRoom, "Not in a room");
        return EventTarget{c, it->second.get()};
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

    static std::vector<RoomDraws::Member> drawMembers(const Room& room) {
        std::vector<RoomDraws::Member> out;
        for (const auto& m : room.members) out.push_back(RoomDraws::Member{m.actor, m.nick, m.dice});
        return out;
    }
    static std::string botSchedule(const Room& room) {
        auto it = room.props.find("bt");
        if (it == room.props.end()) return {};
        const auto* text = std::get_if<std::string>(&it->second);
        return text ? *text : std::string{};
    }
    // What the draws answered, into the room's stream in order: the bots' new schedule first
    // (so it is in place before the draws open), then the service's events to every member.
    void applyDraws(Room& room, RoomDraws::Steps& steps) {
        if (steps.botSchedule) {
            room.props["bt"] = *steps.botSchedule;
            room.stream->append(rt::RoomPropertiesChanged{RoomProperties{{"bt", *steps.botSchedule}}});
        }
        for (auto& e : steps.events) {
            RealtimeMessage entry{std::in_place_type<rt::Event>};
            std::get<rt::Event>(entry).event = std::move(e);
            room.stream->append(std::move(entry));
        }
        if (steps.finished) {
            // Those who left before the end learn the seed outside the room (no entry of its
            // stream): their device keeps it for the record whose hash it matches. One who is
            // in another room by now keeps that room's record instead.
            for (ConnectionId id : room.leftDuringDraws) {
                if (auto* c = find(id); c && c->room.empty()) {
                    RealtimeMessage seed{std::in_place_type<rt::Event>};
                    std::get<rt::Event>(seed).event = RealtimeEvent{dice::code::ServiceSeed, 0, steps.finished->serviceSeed};
                    c->sink(std::move(seed));
                }
            }
            room.leftDuringDraws.clear();
            finishedDraws.push_back(std::move(*steps.finished));
        }
    }
    void drawsLeft(Room& room, int actor) {
        if (!room.draws) return;
        RoomDraws::Steps steps;
        room.draws->setClock(clock.nowMs());
        room.draws->left(actor, drawMembers(room), botSchedule(room), steps);
        applyDraws(room, steps);
    }
    // Hands the finished records to the archive once the caller's lock is gone.
    void archiveFinished() {
        std::vector<dice::DrawRecord> out;
        DrawArchive sink;
        {
            std::lock_guard lock(mutex);
            out.swap(finishedDraws);
            sink = archive;
        }
        if (sink)
            for (const auto& r : out) sink(r);
    }

    void enter(Connection& c, Realm& realm, Room& room, bool created) {
        leaveLobby(c, true);
        Member member{room.nextActor++, c.id, c.account};
        member.dice = c.dice;
        if (room.master < 0) room.master = member.actor;
        room.stream->append(rt::PlayerEntered{RealtimePlayer{member.actor, member.nick}});
        room.members.push_back(member);
        // Subscribed and given the snapshot in one step under the lock: the joiner's stream
        // starts exactly after the entries its snapshot already includes.
        room.stream->subscribe(member.actor, c.entrySink);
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
        if (room.draws && room.draws->open() && pos->connection != 0) room.leftDuringDraws.push_back(pos->connection);
        room.members.erase(pos);
        room.stream->unsubscribe(gone.actorNumber);
        room.stream->append(rt::PlayerLeft{gone});
        if (room.members.empty()) {
            drawsLeft(room, gone.actorNumber);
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
            drawsLeft(room, gone.actorNumber);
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
            if (pos != it->second->members.end()) {
                // A shared room's copy changes when the departure comes back in its order.
                if (it->second->shared) giveUpShared(c.realm, *it->second, *pos);
                else removeMember(realm, it, pos);
            }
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
        if (room.shared) {
            if (auto refused = shared->notice(sharedName(c.realm, room.name), pos->actor, pos->nick,
                                              SharedRooms::Entry::Kind::Reconnecting)) {
                log("Realtime seat of " + pos->nick + " not held: " + refusedBy(*refused).message);
            }
            return;
        }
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
                        return !m.remote && m.connection == 0 && m.heldUntil <= now;
                    });
                    if (pos == room.members.end()) break;
                    log("Realtime seat of " + pos->nick + " given up after the reconnect grace");
                    if (room.shared) {
                        giveUpShared(key, room, *pos);
                        continue;
                    }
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

    static std::optional<ServiceError> serviceProperty(const RoomProperties& props) {
        if (props.count(dice::CommitmentProperty) != 0)
            return serviceError(ErrorCode::InvalidRequest, "Room property dc is the service's own");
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

    // --- shared rooms (several nodes) ---------------------------------------------------------
    // A shared room's copy here changes only as its entries come back from the shared state, in
    // the room's order; a command of a member here is a step in the shared state and nothing
    // more. The copy holds every member (those on other nodes marked remote) and is dropped once
    // no member here is left in it.

    // The member stops hearing the room now; his departure reaches the copy in its order.
    void giveUpShared(const std::string& realmKey, Room& room, Member& member) {
        const int actor = member.actor;
        member.remote = true;
        member.connection = 0;
        room.stream->unsubscribe(actor);
        if (auto refused = shared->leave(sharedName(realmKey, room.name), actor)) {
            log("Realtime departure of " + member.nick + " not shared: " + refusedBy(*refused).message);
        }
    }

    static bool hasLocalMember(const Room& room) {
        return std::any_of(room.members.begin(), room.members.end(), [](const Member& m) { return !m.remote; });
    }

    // An event of a shared room into its stream. Callers hold the room's eventMutex or the
    // service's lock exclusively.
    static void replaySharedEvent(Room& room, const SharedRooms::Entry& e) {
        auto pos = std::find_if(room.members.begin(), room.members.end(),
                                [&](const Member& m) { return m.actor == e.actor; });
        if (pos != room.members.end()) ++pos->eventsAccepted;
        room.stream->append(rt::Event{RealtimeEvent{e.event.code, e.actor, e.event.payload}}, e.actor);
    }

    // Replays one entry onto the copy and into its stream. False when the copy was dropped.
    bool applyShared(Realm& realm, std::map<std::string, std::unique_ptr<Room>>::iterator it,
                     const SharedRooms::Entry& e) {
        using Kind = SharedRooms::Entry::Kind;
        Room& room = *it->second;
        auto pos = std::find_if(room.members.begin(), room.members.end(),
                                [&](const Member& m) { return m.actor == e.actor; });
        const std::string nick = pos != room.members.end() ? pos->nick : e.user;
        const RealtimePlayer player{e.actor, nick};
        switch (e.kind) {
            case Kind::Joined:
                if (pos == room.members.end()) room.members.push_back(Member{e.actor, 0, e.user, 0, 0, true});
                if (room.master <= 0) room.master = e.actor;
                room.stream->append(rt::PlayerEntered{RealtimePlayer{e.actor, e.user}});
                break;
            case Kind::Left: {
                if (pos != room.members.end()) {
                    // Not asked for here (the shared state cleared the seat): the member is told.
                    if (!pos->remote && pos->connection != 0) {
                        if (auto* c = find(pos->connection); c != nullptr && c->room == room.name) {
                            c->room.clear();
                            c->sink(rt::LeftRoom{});
                            c->sink(rt::ConnectedToMaster{});
                        }
                    }
                    room.members.erase(pos);
                }
                room.stream->unsubscribe(e.actor);
                room.stream->append(rt::PlayerLeft{player});
                if (!hasLocalMember(room)) {
                    const bool wasListed = listed(room);
                    room.open = false;  // unfiles it
                    reindex(realm, room);
                    realm.bySeq.erase(room.seq);
                    realm.rooms.erase(it);
                    if (wasListed) lobbyChanged(realm);
                    return false;
                }
                break;
            }
            case Kind::Master:
                room.master = e.actor;
                room.stream->append(rt::MasterClientSwitched{player});
                break;
            case Kind::Event:
                replaySharedEvent(room, e);
                return true;  // the room's seats, flags and listing are as they were
            case Kind::Flags:
                if (e.open) room.open = *e.open;
                if (e.visible) room.visible = *e.visible;
                room.stream->append(rt::RoomFlagsChanged{room.open, room.visible});
                break;
            case Kind::Properties:
                for (const auto& [key, value] : e.changes) room.props[key] = value;
                room.stream->append(rt::RoomPropertiesChanged{e.changes});
                break;
            case Kind::Reconnecting:
                room.stream->append(rt::PlayerReconnecting{player});
                break;
            case Kind::Reconnected:
                room.stream->append(rt::PlayerReconnected{player}, e.actor);
                break;
            case Kind::Unknown:
                log("Shared room entry of an unknown kind ignored");
                return true;
        }
        reindex(realm, room);
        if (listed(room)) lobbyChanged(realm);
        return true;
    }

    // Brings the copy up to entry `upTo` (0: as far as the shared state keeps) from the room's
    // log, when entries sent here have not been replayed yet. False when the copy was dropped.
    bool catchUpShared(Realm& realm, const std::string& realmKey, const std::string& name, std::uint64_t upTo) {
        auto it = realm.rooms.find(name);
        if (it == realm.rooms.end()) return false;
        const auto from = it->second->stream->lastSeq();
        if (upTo != 0 && from >= upTo) return true;
        for (const auto& e : shared->entriesAfter(sharedName(realmKey, name), from)) {
            if (upTo != 0 && e.seq > upTo) break;
            it = realm.rooms.find(name);
            if (it == realm.rooms.end()) return false;
            if (e.seq != it->second->stream->lastSeq() + 1) continue;
            if (!applyShared(realm, it, e)) return false;
        }
        return realm.rooms.count(name) != 0;
    }

    // The connection takes the seat the shared state gave it: the copy is made (or brought up to
    // the seat's entry) and the joiner gets the snapshot the copy's stream stands at.
    void seatShared(Connection& c, const SharedRooms::Seated& seated, const std::function<void(ServiceError)>& fail) {
        if (const auto* refused = std::get_if<SharedRooms::Refusal>(&seated)) return fail(refusedBy(*refused));
        const auto& seat = std::get<SharedRooms::Seat>(seated);
        const std::string name = splitSharedName(seat.room).second;
        auto& realm = realms[c.realm];
        if (realm.rooms.count(name) == 0 || !catchUpShared(realm, c.realm, name, seat.seq)) {
            auto room = std::make_unique<Room>();
            room->seq = nextRoomSeq++;
            room->name = name;
            room->shared = true;
            room->isPrivate = !seat.quick;
            room->open = seat.open;
            room->visible = seat.visible;
            room->maxPlayers = seat.maxPlayers;
            room->props = seat.properties;
            room->lobbyProps = seat.lobbyProperties;
            room->master = seat.master;
            for (const auto& p : seat.members) room->members.push_back(Member{p.actorNumber, 0, p.nickName, 0, 0, true});
            room->stream = streams->open(c.realm, name, seat.seq);
            realm.bySeq[room->seq] = room.get();
            realm.rooms[name] = std::move(room);
        }
        Room& room = *realm.rooms.at(name);
        auto pos = std::find_if(room.members.begin(), room.members.end(),
                                [&](const Member& m) { return m.actor == seat.actor; });
        if (pos == room.members.end()) return fail(serviceError(ErrorCode::RoomNotFound, "Game does not exist"));
        leaveLobby(c, true);
        pos->remote = false;
        pos->connection = c.id;
        room.stream->subscribe(seat.actor, c.entrySink);
        c.room = name;
        reindex(realm, room);
        if (seat.created) c.sink(rt::CreatedRoom{});
        c.sink(rt::JoinedRoom{snapshot(room), seat.actor, room.stream->lastSeq()});
        if (listed(room)) lobbyChanged(realm);
    }

    // A member's command on a shared room: one step in the shared state, as that member; what
    // it changes comes back as the room's next entry.
    template <class Step>
    Status sharedStep(Connection& c, Room& room, Step&& step) {
        auto pos = memberOf(room, c.id);
        if (pos == room.members.end()) return serviceError(ErrorCode::NotInRoom, "Not in a room");
        if (auto refused = step(sharedName(c.realm, room.name), pos->actor)) return refusedBy(*refused);
        return ok();
    }

    // A room's seat count as the shared state keeps it (0 in the options: the service's bound).
    RoomOptions withSeats(RoomOptions options) const {
        if (options.maxPlayers <= 0) options.maxPlayers = settings.maxPlayersPerRoom;
        return options;
    }

    // What a new room's name (empty: the service names it) and options must satisfy.
    std::optional<ServiceError> checkOptions(const std::string& name, const RoomOptions& options) const {
        if (!name.empty() && !isPlainText(name, settings.maxRoomNameLength)) {
            return serviceError(ErrorCode::InvalidRequest, "Invalid room name");
        }
        if (options.maxPlayers < 0 || options.maxPlayers > settings.maxPlayersPerRoom) {
            return serviceError(ErrorCode::InvalidRequest, "Invalid maximum of players");
        }
        if (auto bad = checkProperties(options.customProperties, 0)) return *bad;
        if (auto bad = serviceProperty(options.customProperties)) return *bad;
        if (options.lobbyProperties.size() > settings.maxLobbyProperties ||
            lobbyBytes(options.lobbyProperties, options.customProperties) > settings.maxLobbyPropertyBytes) {
            return serviceError(ErrorCode::LimitExceeded, "Too many or too large lobby properties");
        }
        for (const auto& key : options.lobbyProperties) {
            if (!isPlainText(key, settings.maxPropertyKeyLength)) {
                return serviceError(ErrorCode::InvalidRequest, "Invalid lobby property name");
            }
        }
        return std::nullopt;
    }

    // Checks the options and files a new, empty room in the realm; the caller enters it.
    Result<Room*> makeRoom(Connection& c, Realm& realm, const std::string& name, const RoomOptions& options) {
        if (auto bad = checkOptions(name, options)) return *bad;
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
        // The hash of the service's seed is public before any player has a seed of his own.
        room->draws = std::make_unique<RoomDraws>(roomName);
        room->props[dice::CommitmentProperty] = room->draws->commitment();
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
                                          const std::string& peerAddress,
                                          const std::vector<std::string>& features, RoomEntrySink entrySink) {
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
    c.entrySink = entrySink ? std::move(entrySink) : copyingEntrySink(sink);
    c.sink = std::move(sink);
    c.dice = std::find(features.begin(), features.end(), dice::Feature) != features.end();
    auto id = c.id;
    auto& stored = impl_->connections.emplace(id, std::move(c)).first->second;
    stored.sink(rt::ConnectedToMaster{});
    return id;
}

namespace {
// Declared before the lock in a command that may finish a match, so that the finished records
// are archived after the lock is released (destructors run in reverse order).
struct ArchiveAfterUnlock {
    std::function<void()> run;
    ~ArchiveAfterUnlock() { run(); }
};
}  // namespace

void RoomService::setDrawArchive(DrawArchive archive) {
    std::lock_guard lock(impl_->mutex);
    impl_->archive = std::move(archive);
}

void RoomService::disconnect(ConnectionId connection, DisconnectCause cause) {
    ArchiveAfterUnlock later{[this] { impl_->archiveFinished(); }};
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
    if (impl_->shared) {
        std::optional<SharedRooms::Listing> found;
        if (isPlainText(name, impl_->settings.maxRoomNameLength)) found = impl_->shared->find(sharedName(c->realm, name));
        if (!found) {
            impl_->missed(*c);
            c->sink(rt::RoomLookupFailed{requestId, serviceError(ErrorCode::RoomNotFound, "Game does not exist")});
            return ok();
        }
        RoomInfo info{name, found->playerCount, found->maxPlayers, found->open, {}};
        for (const auto& key : found->lobbyProperties) {
            if (auto p = found->properties.find(key); p != found->properties.end()) info.customProperties[key] = p->second;
        }
        c->sink(rt::RoomFound{requestId, std::move(info)});
        return ok();
    }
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
    if (impl_->shared) {
        RoomOptions seats;
        seats.maxPlayers = maxPlayers;
        seats = impl_->withSeats(seats);
        auto seated = impl_->shared->joinOrCreate(quickKey(c->realm, expected, seats.maxPlayers), c->account, "", seats);
        if (const auto* refused = std::get_if<SharedRooms::Refusal>(&seated);
            refused != nullptr && *refused == SharedRooms::Refusal::NoRoom) {
            return fail(serviceError(ErrorCode::NoMatchFound, "No match found"));
        }
        impl_->seatShared(*c, seated, fail);
        return ok();
    }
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
    if (impl_->shared) {
        auto fail = [&](const ServiceError& error) { c->sink(rt::CreateRoomFailed{error}); };
        if (auto bad = impl_->checkOptions(name, options)) {
            fail(*bad);
            return ok();
        }
        // A room the service names is public: a random join expecting exactly its lobby-visible
        // values finds it. A chosen name (a private code) is found by that name only.
        const RoomOptions seats = impl_->withSeats(options);
        std::string key;
        if (name.empty()) {
            RoomProperties shown;
            for (const auto& k : options.lobbyProperties) {
                if (auto p = options.customProperties.find(k); p != options.customProperties.end()) shown.insert(*p);
            }
            key = quickKey(c->realm, shown, seats.maxPlayers);
        }
        const std::string roomName = name.empty() ? randomHex(8) : name;
        impl_->seatShared(*c, impl_->shared->create(sharedName(c->realm, roomName), c->account, seats, key), fail);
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
    if (impl_->shared) {
        // One script in the shared state: draws a joinable room of this key or files the new one,
        // so players asking at once on different nodes meet too.
        if (auto bad = impl_->checkOptions("", options)) return fail(*bad);
        const RoomOptions seats = impl_->withSeats(options);
        impl_->seatShared(*c,
                          impl_->shared->joinOrCreate(quickKey(c->realm, expected, seats.maxPlayers), c->account,
                                                      sharedName(c->realm, randomHex(8)), seats),
                          fail);
        return ok();
    }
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
    if (impl_->shared) {
        auto refused = [&](ServiceError error) {
            if (error.code == ErrorCode::RoomNotFound) impl_->missed(*c);
            c->sink(rt::JoinRoomFailed{std::move(error)});
        };
        if (!isPlainText(name, impl_->settings.maxRoomNameLength)) {
            refused(serviceError(ErrorCode::RoomNotFound, "Game does not exist"));
            return ok();
        }
        impl_->seatShared(*c, impl_->shared->join(sharedName(c->realm, name), c->account), refused);
        return ok();
    }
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
    ArchiveAfterUnlock later{[this] { impl_->archiveFinished(); }};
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
    if (room->shared) return impl_->sharedStep(*c, *room, [&](const std::string& shared, int actor) {
        return impl_->shared->setFlags(shared, actor, c->account, open, std::nullopt);
    });
    room->open = open;
    auto& realm = impl_->realms[c->realm];
    impl_->reindex(realm, *room);
    room->stream->append(rt::RoomFlagsChanged{room->open, room->visible});
    if (!open && room->draws) {
        // Closed by its master, the room's seats are set: the match starts.
        RoomDraws::Steps steps;
        room->draws->closed(Impl::drawMembers(*room), steps);
        impl_->applyDraws(*room, steps);
    }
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
    if (room->shared) return impl_->sharedStep(*c, *room, [&](const std::string& shared, int actor) {
        return impl_->shared->setFlags(shared, actor, c->account, std::nullopt, visible);
    });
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
    if (auto bad = Impl::serviceProperty(properties)) return *bad;
    if (room->draws && room->draws->drewBotSchedule() && properties.count("bt") != 0)
        return serviceError(ErrorCode::InvalidRequest, "The bots' schedule of this room was drawn by the service");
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
    if (room->shared) return impl_->sharedStep(*c, *room, [&](const std::string& shared, int actor) {
        return impl_->shared->setProperties(shared, actor, c->account, properties);
    });
    for (const auto& [key, value] : properties) room->props[key] = value;
    auto& realm = impl_->realms[c->realm];
    if (lobbyTouched) impl_->reindex(realm, *room);
    room->stream->append(rt::RoomPropertiesChanged{properties});
    if (lobbyTouched && Impl::listed(*room)) impl_->lobbyChanged(realm);
    return ok();
}

Status RoomService::raiseEvent(ConnectionId connection, int code, const EventPayload& payload) {
    // The common case, an event of a room of this node that the service only relays, holds the
    // service's lock shared: it changes nothing but its room's member count and stream, and
    // those under the room's own lock, while everything else holds the lock exclusively. So
    // rooms relay in parallel and each room's entries keep one order. A room on the bus takes
    // the same road up to handing the event over; only the checked dice's codes take the
    // exclusive road below.
    if (!dice::isDiceCode(code)) {
        std::shared_lock lock(impl_->mutex);
        auto target = impl_->eventTarget(connection, code, payload);
        if (!target) return target.error();
        Room* room = target.value().room;
        std::unique_lock roomLock(room->eventMutex);
        // The sender's actor number is stamped here, never taken from the client; a
        // connection that is not (or no longer) a member has none and is not heard.
        auto member = impl_->memberOf(*room, connection);
        if (member == room->members.end()) return serviceError(ErrorCode::NotInRoom, "Not in a room");
        if (!room->shared) {
            ++member->eventsAccepted;
            room->stream->append(rt::Event{RealtimeEvent{code, member->actor, payload}}, member->actor);
            return ok();
        }
        // A room shared between nodes: the bus checks the membership itself in the same step
        // and numbers the entry; it comes back to every node, this one included, through the
        // subscription. Neither lock is held over the bus, and one connection's events are
        // raised one after another and handed to the bus in that order, so their order is kept.
        const int sender = member->actor;
        const Connection* c = target.value().connection;
        const std::string name = sharedName(c->realm, room->name);
        const std::string account = c->account;
        SharedRooms* shared = impl_->shared;
        roomLock.unlock();
        lock.unlock();
        if (auto refused = shared->publish(name, sender, account, RealtimeEvent{code, sender, payload})) {
            return refusedBy(*refused);
        }
        return ok();
    }
    ArchiveAfterUnlock later{[this] { impl_->archiveFinished(); }};
    std::unique_lock lock(impl_->mutex);
    auto target = impl_->eventTarget(connection, code, payload);
    if (!target) return target.error();
    Room* room = target.value().room;
    std::lock_guard roomLock(room->eventMutex);
    auto member = impl_->memberOf(*room, connection);
    if (member == room->members.end()) return serviceError(ErrorCode::NotInRoom, "Not in a room");
    const int sender = member->actor;
    // The dice's own codes are for the service: never relayed, whatever the room plays. A room
    // shared between nodes has no draws and plays as before.
    if (dice::isDiceCode(code) && !room->draws)
        return serviceError(ErrorCode::InvalidRequest, "This room does not play checked dice");
    ++member->eventsAccepted;
    if (dice::isDiceCode(code)) {
        RoomDraws::Steps steps;
        room->draws->setClock(impl_->clock.nowMs());
        Status status = room->draws->memberEvent(sender, code, payload, Impl::drawMembers(*room),
                                                 Impl::botSchedule(*room), steps);
        impl_->applyDraws(*room, steps);
        return status;
    }
    room->stream->append(rt::Event{RealtimeEvent{code, sender, payload}}, sender);
    return ok();
}

Status RoomService::rejoinRoom(ConnectionId connection, const std::string& name, std::uint64_t lastSeq) {
    ArchiveAfterUnlock later{[this] { impl_->archiveFinished(); }};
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
                            [&](const Member& m) { return !m.remote && m.nick == c->account; });
    if (pos == room.members.end()) return fail(ErrorCode::NotInRoom, "Your seat is no longer held");
    auto missed = room.stream->entriesAfter(lastSeq);
    if (!missed) {
        // Too far behind to catch up: the seat is given up now rather than at the end of the
        // grace, since the client takes the connection-lost road.
        if (pos->connection != 0) {
            if (auto* old = impl_->find(pos->connection)) old->room.clear();
        }
        log("Realtime rejoin of " + c->account + " refused: missed entries no longer kept");
        if (room.shared) impl_->giveUpShared(c->realm, room, *pos);
        else impl_->removeMember(realm, it, pos);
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
    room.stream->subscribe(actor, c->entrySink);
    if (wasHeld && room.shared) {
        if (auto refused = impl_->shared->notice(sharedName(c->realm, room.name), actor, player.nickName,
                                                 SharedRooms::Entry::Kind::Reconnected)) {
            log("Realtime return of " + player.nickName + " not shared: " + refusedBy(*refused).message);
        }
    } else if (wasHeld) {
        room.stream->append(rt::PlayerReconnected{player}, actor);
    }
    return ok();
}

void RoomService::attachShared(SharedRooms* shared) {
    std::lock_guard lock(impl_->mutex);
    impl_->shared = shared;
}

void RoomService::applySharedEntry(const SharedRooms::Entry& entry) {
    // An event, the common entry, changes nothing but its room's stream: it is replayed with the
    // service's lock held shared and the room's own lock, as a local room's event is, so the
    // subscription's thread does not hold up every other relay of this node meanwhile. Other
    // entries, and an event that finds entries missing before it, take the lock exclusively.
    if (entry.kind == SharedRooms::Entry::Kind::Event) {
        std::shared_lock lock(impl_->mutex);
        if (!impl_->shared) return;
        auto [realmKey, name] = splitSharedName(entry.room);
        auto found = impl_->realms.find(realmKey);
        if (found == impl_->realms.end()) return;
        auto it = found->second.rooms.find(name);
        if (it == found->second.rooms.end() || !it->second->shared) return;
        Room& room = *it->second;
        std::lock_guard roomLock(room.eventMutex);
        const auto last = room.stream->lastSeq();
        if (entry.seq <= last) return;  // replayed already, from the log
        if (entry.seq == last + 1) return Impl::replaySharedEvent(room, entry);
    }
    std::lock_guard lock(impl_->mutex);
    if (!impl_->shared) return;
    auto [realmKey, name] = splitSharedName(entry.room);
    auto found = impl_->realms.find(realmKey);
    if (found == impl_->realms.end()) return;
    auto& realm = found->second;
    auto it = realm.rooms.find(name);
    if (it == realm.rooms.end() || !it->second->shared) return;  // no member here (any more)
    const auto last = it->second->stream->lastSeq();
    if (entry.seq <= last) return;  // replayed already, from the log
    if (entry.seq > last + 1) {
        // Entries were missed (the subscription was cut for a moment): the room's log has them.
        if (!impl_->catchUpShared(realm, realmKey, name, entry.seq - 1)) return;
        it = realm.rooms.find(name);
        if (it->second->stream->lastSeq() >= entry.seq) return;
        if (it->second->stream->lastSeq() + 1 != entry.seq) {
            log("Shared room " + name + " lost entries beyond its log; its members here may miss some");
        }
    }
    impl_->applyShared(realm, it, entry);
}

void RoomService::sharedLost() {
    std::lock_guard lock(impl_->mutex);
    for (auto& [key, realm] : impl_->realms) {
        for (auto it = realm.rooms.begin(); it != realm.rooms.end();) {
            Room& room = *it->second;
            if (!room.shared) {
                ++it;
                continue;
            }
            for (const auto& m : room.members) {
                if (m.remote || m.connection == 0) continue;
                if (auto* c = impl_->find(m.connection)) c->room.clear();
            }
            room.open = false;
            impl_->reindex(realm, room);
            realm.bySeq.erase(room.seq);
            it = realm.rooms.erase(it);
        }
    }
}

void RoomService::expireHeldSeats() {
    ArchiveAfterUnlock later{[this] { impl_->archiveFinished(); }};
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
