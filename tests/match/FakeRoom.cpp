// Fake realtime room for match tests.
#include "FakeRoom.h"

#include <algorithm>

namespace ludo::test {

// Carries events and departures between clients through one queue held by the room. Raising an
// event or leaving adds an item for each other member still in the room, due after the latency,
// and nothing arrives until the recipient calls poll(). The caller owns the client that join()
// returns; the room keeps a plain pointer, which the client's destructor removes, so the room must
// outlive its clients.
std::unique_ptr<FakeRealtime> FakeRoom::join(const std::string& nick) {
    auto client = std::make_unique<FakeRealtime>(*this, nick, nextActor_++);
    members_.push_back(client.get());
    room.players.push_back({client->actor(), nick});
    if (room.masterClientActor < 0) room.masterClientActor = client->actor();
    return client;
}

// Every recipient gets its own item with its own copy of the payload; the sender gets none.
void FakeRoom::post(int from, int code, EventPayload payload) {
    for (auto* m : members_) {
        if (m->actor() == from || !m->inRoom_) continue;
        queue_.push_back({now_() + latency_, m->actor(), false, RealtimeEvent{code, from, payload}, {}});
    }
}

void FakeRoom::sendAs(int actor, int code, EventPayload payload) { post(actor, code, std::move(payload)); }

void FakeRoom::leave(FakeRealtime& client) {
    // A second call does nothing, so a departure is reported once.
    if (!client.inRoom_) return;
    client.inRoom_ = false;
    RealtimePlayer who{client.actor(), client.nickName()};
    std::erase_if(room.players, [&](const RealtimePlayer& p) { return p.actorNumber == who.actorNumber; });
    for (auto* m : members_) {
        if (m == &client || !m->inRoom_) continue;
        queue_.push_back({now_() + latency_, m->actor(), true, {}, who});
    }
}

FakeRealtime::~FakeRealtime() { std::erase(room_->members_, this); }

void FakeRealtime::leaveRoom() { room_->leave(*this); }

void FakeRealtime::raiseEvent(int code, EventPayload payload) {
    // Recorded even after the client has left, when nothing is posted any more.
    sent.emplace_back(code, payload);
    if (inRoom_) room_->post(actor_, code, std::move(payload));
}

void FakeRealtime::poll() {
    // Items for this client in sending order, once due.
    auto& q = room_->queue_;
    const double now = room_->now_();
    // The index moves on only past other clients' items, because erasing brings the next item to
    // the same place.
    for (std::size_t i = 0; i < q.size();) {
        if (q[i].to != actor_) {
            ++i;
            continue;
        }
        // With one fixed latency, later items are due no earlier, so the first one not yet due
        // ends the search. The small margin absorbs rounding in the summed times.
        if (q[i].due > now + 1e-9) break;
        // Copied and erased before delivery, because a handler may raise events and so change the
        // queue.
        auto item = q[i];
        q.erase(q.begin() + static_cast<std::ptrdiff_t>(i));
        deliver(item);
    }
}

void FakeRealtime::deliver(const FakeRoom::Item& item) {
    if (item.isLeave) {
        auto listeners = listeners_;
        for (auto* l : listeners) l->onPlayerLeftRoom(item.who);
        return;
    }
    // Iterates over a copy so that handlers may add or remove others; the lookup below skips one
    // that was removed during this same event.
    auto handlers = handlers_;
    for (auto& [id, h] : handlers)
        if (handlers_.count(id)) h(item.event);
}

}  // namespace ludo::test
