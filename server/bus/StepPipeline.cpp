// Room steps pipelined on one connection, in order.
#include "server/bus/StepPipeline.h"

#include <future>

namespace ludo::bus {
namespace {

// Steps written in one go: enough to take a busy node's backlog in a few round trips, few
// enough that the first answers are not held back long by the last.
constexpr std::size_t kBatch = 256;

}  // namespace

StepPipeline::StepPipeline(BusAddress address, std::chrono::milliseconds timeout)
    : address_(std::move(address)), timeout_(timeout), thread_([this] { loop(); }) {}

StepPipeline::~StepPipeline() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void StepPipeline::send(const Script& script, std::vector<std::string> args, Done done) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Step{&script, std::move(args), std::move(done)});
    }
    wake_.notify_one();
}

Reply StepPipeline::run(const Script& script, std::vector<std::string> args) {
    std::promise<std::optional<Reply>> answer;
    auto future = answer.get_future();
    send(script, std::move(args), [&answer](std::optional<Reply> reply) { answer.set_value(std::move(reply)); });
    // Bounded: every step is answered, within the connection's time-outs at worst.
    auto reply = future.get();
    if (!reply) throw BusError("bus connection lost");
    return std::move(*reply);
}

void StepPipeline::loop() {
    std::vector<Step> batch;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and everything sent
            while (!queue_.empty() && batch.size() < kBatch) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        sendBatch(batch);
        batch.clear();
    }
}

void StepPipeline::sendBatch(std::vector<Step>& batch) {
    std::vector<Reply> replies;
    try {
        if (!connection_ || connection_->broken()) connection_ = std::make_unique<Connection>(address_, timeout_);
        std::vector<std::vector<std::string>> commands;
        commands.reserve(batch.size());
        for (const auto& step : batch) commands.push_back(step.script->command(*connection_, step.args));
        replies = connection_->pipeline(commands);
        // An engine that forgot the scripts (it restarted, and with it lost the rooms) answers
        // NOSCRIPT; those steps run by their text, in order.
        for (std::size_t i = 0; i < batch.size(); ++i)
            replies[i] = batch[i].script->settle(*connection_, batch[i].args, std::move(replies[i]));
    } catch (const BusError&) {
        connection_.reset();
        for (auto& step : batch) step.done(std::nullopt);
        return;
    }
    for (std::size_t i = 0; i < batch.size(); ++i) batch[i].done(std::move(replies[i]));
}

}  // namespace ludo::bus
