// Delayed and repeating tasks on the game clock. A timer heap ordered by due time with lazy
// cancellation: a frame looks only at the top of the heap, so tasks waiting far in the future
// cost nothing per frame however many there are. Each task runs at most once per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

namespace ludo {

class Component;
using TaskId = std::uint64_t;

class Scheduler {
public:
    // interval <= 0 means a one-shot task. owner may be null for tasks nobody owns; an owned
    // task is told to its owner so it is dropped with it.
    TaskId add(Component* owner, std::string name, double due, double interval,
               std::function<void()> fn);
    // Returns whether a pending task was removed.
    bool cancel(TaskId id);
    bool pending(TaskId id) const { return tasks_.count(id) != 0; }
    const std::string* nameOf(TaskId id) const;
    std::size_t pendingCount() const { return tasks_.size(); }
    // Runs every task due at or before now, earliest first. Most frames have none due: that is
    // seen here, without a call.
    void runDue(double now) {
        if (heap_.empty() || heap_.top().due > now + kDueSlack) return;
        runDueNow(now);
    }
    void clear();

private:
    struct Task {
        Component* owner;
        std::string name;
        double interval;
        std::function<void()> fn;
    };
    struct Entry {
        double due;
        std::uint64_t seq;
        TaskId id;
        bool operator>(const Entry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    // Fixed frame steps accumulate rounding; a task due "now" must not slip a frame because of it.
    static constexpr double kDueSlack = 1e-6;
    void runDueNow(double now);
    void push(double due, TaskId id);
    void compactIfStale();

    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap_;
    std::unordered_map<TaskId, Task> tasks_;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextSeq_ = 1;
};

}  // namespace ludo
