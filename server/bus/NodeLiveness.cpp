// Heartbeats and the clearing of dead nodes.
#include "server/bus/NodeLiveness.h"

#include "server/bus/BusScripts.h"

namespace ludo::bus {

// A thread beats at once and then after each options_.beat pause until the destructor stops it. A
// beat renews this node's key, enters its id in the shared set and reaps the other ids whose key
// is gone. The result goes into reachable_, and only a change of it calls onLost or onRestored.
NodeLiveness::NodeLiveness(ConnectionPool& pool, std::string nodeId, Options options, Handlers handlers)
    : pool_(pool), nodeId_(std::move(nodeId)), options_(options), handlers_(std::move(handlers)) {
    thread_ = std::thread([this] { run(); });
}

NodeLiveness::~NodeLiveness() {
    {
        // Set under the mutex, so run() cannot test the flag, miss the notification and sleep a
        // whole beat.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined before the DEL, or a beat still running could set the key again.
    thread_.join();
    try {
        // A clean stop lets the others clear this node at their next look, not after expiry.
        pool_.command({"DEL", "ludo:node:" + nodeId_ + ":alive"});
    } catch (const BusError&) {
    }
}

bool NodeLiveness::beatOnce() {
    static const Script reap(scripts::reapNode());
    try {
        auto set = pool_.command({"SET", "ludo:node:" + nodeId_ + ":alive", "1", "PX", std::to_string(options_.expiry.count())});
        if (set.isError()) throw BusError(set.text);
        pool_.command({"SADD", "ludo:nodes", nodeId_});
        auto nodes = pool_.command({"SMEMBERS", "ludo:nodes"});
        for (const auto& node : nodes.elements) {
            if (node.text == nodeId_) continue;
            auto alive = pool_.command({"EXISTS", "ludo:node:" + node.text + ":alive"});
            if (alive.integer == 1) continue;
            auto freed = pool_.run(reap, {node.text, std::to_string(options_.offlineStatus)});
            if (freed.isError()) throw BusError(freed.text);
            // A negative answer is not reported; zero freed seats is.
            if (freed.integer >= 0 && handlers_.onReaped) handlers_.onReaped(node.text, freed.integer);
        }
    } catch (const BusError&) {
        // exchange returns the old value, so a row of failed beats reports the loss once.
        if (reachable_.exchange(false) && handlers_.onLost) handlers_.onLost();
        return false;
    }
    if (!reachable_.exchange(true) && handlers_.onRestored) handlers_.onRestored();
    if (handlers_.onBeat) handlers_.onBeat();
    return true;
}

void NodeLiveness::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The mutex is free during the beat, so the destructor can set the flag while the bus is
        // slow.
        lock.unlock();
        beatOnce();
        lock.lock();
        wake_.wait_for(lock, options_.beat, [&] { return stopping_; });
    }
}

}  // namespace ludo::bus
