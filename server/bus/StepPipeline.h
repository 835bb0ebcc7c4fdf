// The room steps of one node, sent to the bus in the order they were handed over, on a
// connection of their own, with everything queued meanwhile written at once: a busy node pays
// one round trip per batch of events rather than one per event, and the thread that relays an
// event does not wait for the bus to answer it.
//
// One queue for every step that a member's later steps must not overtake (events, leaving,
// flags, properties, notices): the engine runs one connection's commands in the order they
// came, so what a connection did in one order reaches the room in that order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/bus/RedisClient.h"

namespace ludo::bus {

class StepPipeline {
public:
    StepPipeline(BusAddress address, std::chrono::milliseconds timeout);
    // Sends what is still queued, then stops.
    ~StepPipeline();
    StepPipeline(const StepPipeline&) = delete;
    StepPipeline& operator=(const StepPipeline&) = delete;

    // The engine's answer, or nothing when the bus was lost on the way (the step may or may
    // not have run). Called on the pipeline's thread: it must not block.
    using Done = std::function<void(std::optional<Reply>)>;
    // Queues a step and returns at once.
    void send(const Script& script, std::vector<std::string> args, Done done);
    // Queues a step and waits for its answer, which comes after those of every step queued
    // before it. BusError when the bus was lost.
    Reply run(const Script& script, std::vector<std::string> args);

private:
    struct Step {
        const Script* script;
        std::vector<std::string> args;
        Done done;
    };
    void loop();
    void sendBatch(std::vector<Step>& batch);

    BusAddress address_;
    std::chrono::milliseconds timeout_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Step> queue_;
    bool stopping_ = false;
    std::unique_ptr<Connection> connection_;  // the pipeline thread's own
    std::thread thread_;
};

}  // namespace ludo::bus
