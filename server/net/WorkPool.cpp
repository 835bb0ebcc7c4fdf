// Blocking work on threads of its own.
#include "server/net/WorkPool.h"

#include <boost/asio/post.hpp>

namespace ludo::server {

WorkPool::WorkPool(std::string name, int threads, Report report, std::size_t maxQueued)
    : name_(std::move(name)), report_(std::move(report)), maxQueued_(maxQueued), pool_(static_cast<std::size_t>(std::max(1, threads))) {}

bool WorkPool::tryPost(std::function<void()> work) {
    if (maxQueued_ > 0) {
        // Counted before posting, so two threads cannot both take the last place.
        if (queued_.fetch_add(1) >= maxQueued_) {
            queued_.fetch_sub(1);
            return false;
        }
    } else {
        queued_.fetch_add(1);
    }
    boost::asio::post(pool_, [this, work = std::move(work)] {
        try {
            work();
        } catch (const std::exception& e) {
            report_(name_ + " work failed: " + e.what());
        } catch (...) {
            report_(name_ + " work failed");
        }
        queued_.fetch_sub(1);
    });
    return true;
}

void WorkPool::post(std::function<void()> work) { tryPost(std::move(work)); }

}  // namespace ludo::server
