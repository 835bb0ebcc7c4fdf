// What the services hand one session from any thread, delivered on the session's strand in the
// order it was handed over. A burst for one receiver (a busy room's entries, say) costs one post
// to its strand, not one per item: the first item into an empty inbox posts a drain, the ones
// that follow before it runs only join the list it will take.
//
// The services' sinks hold the inbox, not the session: putting an item locks no weak pointer and
// copies no session pointer; only the post, once per batch, takes the session along. The two
// lists swap between the putting threads and the strand and keep their capacity, so steady
// traffic allocates nothing per item.
#pragma once

#include <boost/asio/post.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "server/net/WsSession.h"

namespace ludo::server {

// Owner: anything with executor() giving its strand (a WsSession in the server).
template <class Item, class Owner = WsSession>
class Inbox : public std::enable_shared_from_this<Inbox<Item, Owner>> {
public:
    // deliver runs on the owner's strand, once per item, in order, while the owner is alive.
    Inbox(std::weak_ptr<Owner> owner, std::function<void(Item&&)> deliver)
        : owner_(std::move(owner)), deliver_(std::move(deliver)) {}

    // Safe from any thread; never calls deliver itself, so a service may call it under its lock.
    void put(Item item) {
        {
            std::lock_guard lock(mutex_);
            if (gone_) return;
            items_.push_back(std::move(item));
            if (posted_) return;
            posted_ = true;
        }
        auto owner = owner_.lock();
        if (!owner) {
            // The session has ended: nothing will take these, now or later.
            std::lock_guard lock(mutex_);
            gone_ = true;
            items_.clear();
            return;
        }
        auto strand = owner->executor();
        boost::asio::post(strand, [self = this->shared_from_this(), owner = std::move(owner)] { self->drain(); });
    }

private:
    void drain() {
        {
            std::lock_guard lock(mutex_);
            taking_.swap(items_);
            posted_ = false;
        }
        // Items put while these are delivered go to the other list and a drain of their own.
        for (auto& item : taking_) deliver_(std::move(item));
        taking_.clear();
    }

    std::weak_ptr<Owner> owner_;
    std::function<void(Item&&)> deliver_;
    std::mutex mutex_;
    std::vector<Item> items_;   // put, not yet taken; guarded by mutex_
    bool posted_ = false;       // a drain is on its way to the strand; guarded by mutex_
    bool gone_ = false;         // the owner has ended; guarded by mutex_
    std::vector<Item> taking_;  // the strand's own
};

}  // namespace ludo::server
