// Lua of the bus scripts. One prelude of helpers is prepended to each.
#include "server/bus/BusScripts.h"

#include <string>

namespace ludo::bus::scripts {

// Redis runs each script as one atomic step, so count, members, node counts, seat sets and the
// quick-match index change together. seat and unseat are the pair that keeps them in line. Actor
// numbers start at 1 and are not reused while the room exists, so master 0 means none yet and the
// lowest number is the oldest member. In unseat, "left" is emitted before the node's count drops,
// or the leaver's node could miss it. The log is trimmed approximately, so it may hold somewhat
// more than 256 entries.
const char* const kPrelude = R"lua(
local P = 'ludo:'
local function roomKey(name) return P .. 'room:' .. name end

-- One entry of a room's stream: numbered, kept in the room's short log, and published to
-- every node that has a member in the room. Scripts run one at a time, so this is the order.
local function emit(name, entry)
  local rk = roomKey(name)
  entry.seq = redis.call('HINCRBY', rk, 'seq', 1)
  entry.room = name
  local text = cjson.encode(entry)
  redis.call('XADD', rk .. ':log', 'MAXLEN', '~', '256', '*', 'e', text)
  for _, node in ipairs(redis.call('HKEYS', rk .. ':nodes')) do
    redis.call('PUBLISH', P .. 'node:' .. node, text)
  end
  return entry.seq
end

-- A room is in its quick-match set exactly while a quick match may join it.
local function reindex(name)
  local r = redis.call('HMGET', roomKey(name), 'matchKey', 'open', 'visible', 'max', 'count')
  if not r[1] or r[1] == '' then return end
  local set = P .. 'quick:' .. r[1]
  if r[2] == '1' and r[3] == '1' and tonumber(r[5]) < tonumber(r[4]) then
    redis.call('SADD', set, name)
  else
    redis.call('SREM', set, name)
  end
end

local function memberOf(name, actor)
  local m = redis.call('HGET', roomKey(name) .. ':members', actor)
  if not m then return nil end
  return cjson.decode(m)
end

local function seat(name, user, node)
  local rk = roomKey(name)
  local actor = redis.call('HINCRBY', rk, 'nextActor', 1)
  redis.call('HSET', rk .. ':members', actor, cjson.encode({user = user, node = node}))
  redis.call('HINCRBY', rk, 'count', 1)
  redis.call('HINCRBY', rk .. ':nodes', node, 1)
  redis.call('SADD', P .. 'node:' .. node .. ':seats', name .. '\n' .. actor)
  if redis.call('HGET', rk, 'master') == '0' then redis.call('HSET', rk, 'master', actor) end
  emit(name, {kind = 'joined', actor = actor, user = user})
  reindex(name)
  return actor
end

local function describe(name, actor, created)
  local rk = roomKey(name)
  local r = redis.call('HMGET', rk, 'max', 'open', 'visible', 'master', 'seq', 'props', 'lobby', 'matchKey')
  local members = {}
  local all = redis.call('HGETALL', rk .. ':members')
  for i = 1, #all, 2 do
    members[#members + 1] = {actor = tonumber(all[i]), user = cjson.decode(all[i + 1]).user}
  end
  return cjson.encode({room = name, actor = actor, created = created, max = tonumber(r[1]),
    open = r[2] == '1', visible = r[3] == '1', master = tonumber(r[4]), seq = tonumber(r[5]),
    props = cjson.decode(r[6]), lobby = cjson.decode(r[7] or '[]'), quick = (r[8] or '') ~= '',
    members = members})
end

local function makeRoom(name, max, open, visible, props, matchKey, lobby)
  redis.call('HSET', roomKey(name), 'max', max, 'open', open, 'visible', visible, 'master', 0,
    'nextActor', 0, 'count', 0, 'seq', 0, 'matchKey', matchKey, 'props', props, 'lobby', lobby or '[]')
end

-- Removes a member; tells the rest (the leaver's node too, so it hears its own departure in
-- order); the oldest remaining member becomes master; an empty room goes.
local function unseat(name, actor)
  local rk = roomKey(name)
  local member = memberOf(name, actor)
  if not member then return 0 end
  emit(name, {kind = 'left', actor = tonumber(actor), user = member.user})
  redis.call('HDEL', rk .. ':members', actor)
  redis.call('SREM', P .. 'node:' .. member.node .. ':seats', name .. '\n' .. actor)
  if redis.call('HINCRBY', rk .. ':nodes', member.node, -1) <= 0 then
    redis.call('HDEL', rk .. ':nodes', member.node)
  end
  if redis.call('HINCRBY', rk, 'count', -1) <= 0 then
    local matchKey = redis.call('HGET', rk, 'matchKey')
    if matchKey and matchKey ~= '' then redis.call('SREM', P .. 'quick:' .. matchKey, name) end
    redis.call('DEL', rk, rk .. ':members', rk .. ':nodes', rk .. ':log')
    return 1
  end
  if redis.call('HGET', rk, 'master') == tostring(actor) then
    local oldest
    for _, a in ipairs(redis.call('HKEYS', rk .. ':members')) do
      local n = tonumber(a)
      if not oldest or n < oldest then oldest = n end
    end
    redis.call('HSET', rk, 'master', oldest)
    emit(name, {kind = 'master', actor = oldest})
  end
  reindex(name)
  return 1
end

local function presenceOffline(user, node, offline)
  local pk = P .. 'presence:' .. user
  if redis.call('HGET', pk, 'node') ~= node then return 0 end
  redis.call('DEL', pk)
  redis.call('SREM', P .. 'node:' .. node .. ':users', user)
  redis.call('PUBLISH', P .. 'presence', cjson.encode({user = user, node = node, status = offline, message = ''}))
  return 1
end
)lua";

// Seats the user in a random open room of the match key with the same size, or makes one. The
// first member of a new room gets actor 1, becomes master, and brings count and seq to 1. Opened
// with max 2, the room then stays in the quick set until a second member brings count to 2.
const std::string& joinOrCreate() {
    // The text is built once, on first use, and the reference stays valid for the whole run.
    // Values arrive through ARGV and are not pasted in, so the text is the same on every call. A
    // drawn room that does not fit is taken out of the set, then reindex puts it back if it is
    // still joinable, for example when only its size differs; a name whose room is gone stays out.
    static const std::string text = std::string(kPrelude) + R"lua(
local matchKey, max, user, node, newName, props, lobby = ARGV[1], tonumber(ARGV[2]), ARGV[3], ARGV[4], ARGV[5], ARGV[6], ARGV[7]
local set = P .. 'quick:' .. matchKey
-- A handful of draws: the set holds only joinable rooms, so the first normally fits.
for _ = 1, 8 do
  local name = redis.call('SRANDMEMBER', set)
  if not name then break end
  local r = redis.call('HMGET', roomKey(name), 'open', 'max', 'count')
  if r[1] == '1' and tonumber(r[2]) == max and tonumber(r[3]) < max then
    return describe(name, seat(name, user, node), false)
  end
  redis.call('SREM', set, name)
  if r[1] then reindex(name) end
end
-- No new name: a join only.
if newName == '' then return redis.error_reply('NO_ROOM') end
if redis.call('EXISTS', roomKey(newName)) == 1 then return redis.error_reply('ROOM_EXISTS') end
makeRoom(newName, max, '1', '1', props, matchKey, lobby)
return describe(newName, seat(newName, user, node), true)
)lua";
    return text;
}

// Makes a room under a given name and seats its creator as the first member, and so as master. The
// flags count as true only when they arrive as '1'. With an empty match key, reindex leaves the
// room out of every quick-match set, so it can be joined by name only.
const std::string& create() {
    static const std::string text = std::string(kPrelude) + R"lua(
local name, max, open, visible, props, user, node, lobby, matchKey = ARGV[1], tonumber(ARGV[2]), ARGV[3], ARGV[4], ARGV[5], ARGV[6], ARGV[7], ARGV[8], ARGV[9]
if redis.call('EXISTS', roomKey(name)) == 1 then return redis.error_reply('ROOM_EXISTS') end
makeRoom(name, max, open, visible, props, matchKey or '', lobby)
return describe(name, seat(name, user, node), true)
)lua";
    return text;
}

// The checks run in a fixed order, so a room that is both closed and full answers ROOM_CLOSED. The
// visible flag is not looked at: a hidden room can still be joined by its name. Checking and
// seating are one step, so two joins at once cannot both take the last place.
const std::string& join() {
    static const std::string text = std::string(kPrelude) + R"lua(
local name, user, node = ARGV[1], ARGV[2], ARGV[3]
local r = redis.call('HMGET', roomKey(name), 'open', 'max', 'count')
if not r[1] then return redis.error_reply('NO_ROOM') end
if r[1] ~= '1' then return redis.error_reply('ROOM_CLOSED') end
if tonumber(r[3]) >= tonumber(r[2]) then return redis.error_reply('ROOM_FULL') end
return describe(name, seat(name, user, node), false)
)lua";
    return text;
}

// Returns 1 when the member was removed and 0 when the room or the member is not there, so a
// repeated leave does no harm. When the last member goes, the room's keys and its log go too, and
// nobody can read the final "left" entry back later.
const std::string& leave() {
    static const std::string text = std::string(kPrelude) + R"lua(
return unseat(ARGV[1], ARGV[2])
)lua";
    return text;
}

// Both the actor number and the user must match the stored member, so a user cannot publish under
// another member's number. The body is carried as text inside the entry and is not decoded here,
// which is why the reader parses JSON twice: the entry first, then its body.
const std::string& publish() {
    static const std::string text = std::string(kPrelude) + R"lua(
local name, actor, user, body = ARGV[1], ARGV[2], ARGV[3], ARGV[4]
local member = memberOf(name, actor)
if not member or member.user ~= user then return redis.error_reply('NOT_MEMBER') end
return emit(name, {kind = 'event', actor = tonumber(actor), body = body})
)lua";
    return text;
}

// Announces a member's connection state to the room without changing any room data: the member
// keeps the seat and may remain master. The kind is checked because it becomes the entry's kind as
// it stands; otherwise a caller could emit "left" or "master" this way.
const std::string& notice() {
    static const std::string text = std::string(kPrelude) + R"lua(
local name, actor, user, kind = ARGV[1], ARGV[2], ARGV[3], ARGV[4]
local member = memberOf(name, actor)
if not member or member.user ~= user then return redis.error_reply('NOT_MEMBER') end
if kind ~= 'reconnecting' and kind ~= 'reconnected' then return redis.error_reply('BAD_NOTICE') end
return emit(name, {kind = kind, actor = tonumber(actor), user = user})
)lua";
    return text;
}

// An empty argument means that this part stays unchanged. Changed properties are merged key by
// key, and a JSON null removes its key: {a=1, b=2} changed by {"a":null,"c":3} becomes {b=2, c=3}.
// The entry carries the change text, not the merged set. reindex has to follow, since closing or
// hiding a room must take it out of quick match, and reopening it puts it back.
const std::string& change() {
    static const std::string text = std::string(kPrelude) + R"lua(
local name, actor, user, open, visible, changes = ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5], ARGV[6]
local member = memberOf(name, actor)
if not member or member.user ~= user then return redis.error_reply('NOT_MEMBER') end
local rk = roomKey(name)
-- The room is its master's to change, checked in the same step as the change.
if redis.call('HGET', rk, 'master') ~= tostring(actor) then return redis.error_reply('NOT_MASTER') end
local entry = {kind = 'changed', actor = tonumber(actor)}
if open ~= '' then redis.call('HSET', rk, 'open', open); entry.open = open == '1' end
if visible ~= '' then redis.call('HSET', rk, 'visible', visible); entry.visible = visible == '1' end
if changes ~= '' then
  local props = cjson.decode(redis.call('HGET', rk, 'props'))
  for k, v in pairs(cjson.decode(changes)) do
    if v == cjson.null then props[k] = nil else props[k] = v end
  end
  redis.call('HSET', rk, 'props', cjson.encode(props))
  entry.props = changes
end
reindex(name)
return emit(name, entry)
)lua";
    return text;
}

// Clears away a node that stopped: each of its seats goes through unseat, so the other members get
// the usual "left" and "master" entries, and its users go offline. Returns the number of seats
// removed, or -1 when there was nothing to reap, which differs from 0 for a dead node without
// seats.
const std::string& reapNode() {
    // A seat is stored as room name, newline, actor: 'r1\n12' is cut at position 3 into 'r1' and
    // '12'. The sort fixes the order, since a set has none, but it compares text, so actor 10
    // comes before actor 2. The node leaves 'nodes' in the same step, which is what makes a second
    // reaper stop at -1.
    static const std::string text = std::string(kPrelude) + R"lua(
local node, offline = ARGV[1], tonumber(ARGV[2])
-- Checked here, inside the step: a node whose heartbeat came back is not reaped.
if redis.call('EXISTS', P .. 'node:' .. node .. ':alive') == 1 then return -1 end
-- Several live nodes may find the same dead one: only the first to get here clears and reports it.
if redis.call('SISMEMBER', P .. 'nodes', node) == 0 then return -1 end
local removed = 0
local seats = redis.call('SMEMBERS', P .. 'node:' .. node .. ':seats')
table.sort(seats)
for _, s in ipairs(seats) do
  local cut = string.find(s, '\n', 1, true)
  removed = removed + unseat(string.sub(s, 1, cut - 1), string.sub(s, cut + 1))
end
for _, user in ipairs(redis.call('SMEMBERS', P .. 'node:' .. node .. ':users')) do
  presenceOffline(user, node, offline)
end
redis.call('DEL', P .. 'node:' .. node .. ':seats', P .. 'node:' .. node .. ':users')
redis.call('SREM', P .. 'nodes', node)
return removed
)lua";
    return text;
}

// A user's presence belongs to one node, the last to set it. When the user moves, the name is
// taken out of the old node's set, so each user is listed under the current node only.
const std::string& setStatus() {
    static const std::string text = std::string(kPrelude) + R"lua(
local user, node, status, message = ARGV[1], ARGV[2], tonumber(ARGV[3]), ARGV[4]
local pk = P .. 'presence:' .. user
local before = redis.call('HGET', pk, 'node')
if before and before ~= node then redis.call('SREM', P .. 'node:' .. before .. ':users', user) end
redis.call('HSET', pk, 'node', node, 'status', status, 'message', message)
redis.call('SADD', P .. 'node:' .. node .. ':users', user)
redis.call('PUBLISH', P .. 'presence', cjson.encode({user = user, node = node, status = status, message = message}))
return 1
)lua";
    return text;
}

// Takes effect only while the presence still belongs to this node. If the user has already come
// online through another node, the late call returns 0 and the newer presence stays.
const std::string& goOffline() {
    static const std::string text = std::string(kPrelude) + R"lua(
return presenceOffline(ARGV[1], ARGV[2], tonumber(ARGV[3]))
)lua";
    return text;
}

// Finds the user's node through the presence record and publishes the text on that node's channel.
// 0 means the user has no presence. 1 means only that it was published: Redis does not keep such
// messages, so a node that is not listening at that moment misses it.
const std::string& sendPrivate() {
    static const std::string text = std::string(kPrelude) + R"lua(
local node = redis.call('HGET', P .. 'presence:' .. ARGV[1], 'node')
if not node then return 0 end
redis.call('PUBLISH', P .. 'node:' .. node, ARGV[2])
return 1
)lua";
    return text;
}

}  // namespace ludo::bus::scripts
