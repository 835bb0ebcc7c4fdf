// The timer heap behind delayed and repeating tasks.
#include "platform/engine/Scheduler.h"

#include <algorithm>

#include "platform/engine/Component.h"

namespace ludo {

// Tasks live in a map by id, while the heap holds only due times with ids. Cancelling removes the
// map entry and leaves the heap entry to be skipped when it surfaces, or dropped by
// compactIfStale. Owners keep the ids of their tasks, so removing a task also updates its owner's
// list, which means a task must not outlive its owner.
TaskId Scheduler::add(Component* owner, std::string name, double due, double interval,
                      std::function<void()> fn) {
    TaskId id = nextId_++;
    tasks_.emplace(id, Task{owner, std::move(name), interval, std::move(fn)});
    push(due, id);
    if (owner) owner->tasks_.push_back(id);
    return id;
}

void Scheduler::push(double due, TaskId id) { heap_.push(Entry{due, nextSeq_++, id}); }

bool Scheduler::cancel(TaskId id) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return false;
    if (Component* o = it->second.owner) std::erase(o->tasks_, id);
    tasks_.erase(it);
    compactIfStale();
    return true;
}

const std::string* Scheduler::nameOf(TaskId id) const {
    auto it = tasks_.find(id);
    return it == tasks_.end() ? nullptr : &it->second.name;
}

void Scheduler::runDueNow(double now) {
    const std::uint64_t firstNew = nextSeq_;
    std::vector<Entry> later;  // pushed during this pass: they wait for the next frame
    while (!heap_.empty() && heap_.top().due <= now + kDueSlack) {
        Entry e = heap_.top();
        heap_.pop();
        auto it = tasks_.find(e.id);
        if (it == tasks_.end()) continue;  // cancelled
        if (e.seq >= firstNew) {
            later.push_back(e);
            continue;
        }
        std::function<void()> fn;
        if (it->second.interval > 0) {
            fn = it->second.fn;  // the task may cancel itself while running
            // Counted from the due time, not from now, so lateness doesn't add up: due 1.0,
            // interval 0.5 and now 2.2 give 1.5, which runs next frame.
            push(e.due + it->second.interval, e.id);
        } else {
            fn = std::move(it->second.fn);
            // A one-shot is gone before it runs: inside its own callback pending is false and
            // cancel returns false.
            if (Component* o = it->second.owner) std::erase(o->tasks_, e.id);
            tasks_.erase(it);
        }
        fn();
    }
    for (auto& e : later) heap_.push(e);
}

void Scheduler::compactIfStale() {
    // With 100 entries, 51 live tasks leave the heap alone and 50 rebuild it.
    if (heap_.size() < 64 || heap_.size() < 2 * tasks_.size()) return;
    std::vector<Entry> keep;
    keep.reserve(tasks_.size());
    while (!heap_.empty()) {
        if (tasks_.count(heap_.top().id)) keep.push_back(heap_.top());
        heap_.pop();
    }
    heap_ = decltype(heap_)(std::greater<Entry>(), std::move(keep));
}

void Scheduler::clear() {
    for (auto& [id, t] : tasks_)
        if (t.owner) t.owner->tasks_.clear();
    tasks_.clear();
    heap_ = {};
}

}  // namespace ludo
