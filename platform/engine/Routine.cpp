// Resuming and dropping waiting routines.
#include "platform/engine/Routine.h"

#include <algorithm>
#include <exception>

#include "base/Assert.h"
#include "base/Log.h"

namespace ludo {

// Each started routine gets a slot holding its outermost frame, the innermost suspended handle and
// what that handle waits for. A co_await fills in the wait, tickSlots picks the slots that are
// due, and resume runs each to its next wait or its end. Ending and stopping both go through kill,
// which marks the slot dead; compact frees it once no tick is walking the slots.
void Routine::promise_type::unhandled_exception() {
    log("Routine ended by an exception");
    std::terminate();
}

void Routine::promise_type::Wait::await_suspend(std::coroutine_handle<> h) {
    detail::RoutineSlot* s = p->slot;
    LUDO_ASSERT(s, "a Routine must be started with Component::startRoutine before it can wait");
    s->resume = h;
    s->kind = kind;
    // A routine that suspends in frame 10 is skipped by frame 10's tick, so it resumes in frame 11
    // at the earliest, even after WaitSeconds{0}.
    s->suspendedFrame = s->runner->frame();
    s->cond = cond;
    if (kind == WaitKind::ScaledSeconds) s->until = s->runner->time() + seconds;
    if (kind == WaitKind::UnscaledSeconds) s->until = s->runner->unscaledTime() + seconds;
}

RoutineRunner::~RoutineRunner() { clear(); }

RoutineId RoutineRunner::start(Component* owner, Routine r) {
    if (!r.valid()) return 0;
    auto slot = std::make_unique<detail::RoutineSlot>();
    slot->id = nextId_++;
    slot->owner = owner;
    slot->runner = this;
    slot->root = std::move(r);
    slot->root.h_.promise().slot = slot.get();
    slot->resume = slot->root.h_;
    auto& s = *slot;
    slots_.push_back(std::move(slot));
    // Copied now, as the compact below may free the slot of a routine that has already ended.
    RoutineId id = s.id;
    resume(s);
    if (!ticking_) compact();
    return id;
}

void RoutineRunner::resume(detail::RoutineSlot& s) {
    s.running = true;
    auto h = s.resume;
    // Emptied before the resume, since the routine's next co_await fills both again; clearing them
    // afterwards would lose that wait.
    s.resume = nullptr;
    s.cond.reset();
    h.resume();
    s.running = false;
    if (s.dead || s.root.h_.done()) kill(s);
}

// A routine that stops itself is still executing, so its slot is only marked here; resume calls
// kill again once control is back.
void RoutineRunner::kill(detail::RoutineSlot& s) {
    s.dead = true;
    anyDead_ = true;
    if (s.running) return;  // destroyed once it suspends again
    s.cond.reset();
    s.root = Routine();
}

void RoutineRunner::stop(RoutineId id) {
    for (auto& s : slots_)
        if (s->id == id && !s->dead) kill(*s);
    if (!ticking_) compact();
}

void RoutineRunner::stopOwner(const Component* owner) {
    for (auto& s : slots_)
        if (s->owner == owner && !s->dead) kill(*s);
    if (!ticking_) compact();
}

bool RoutineRunner::running(RoutineId id) const {
    for (auto& s : slots_)
        if (s->id == id) return !s->dead;
    return false;
}

std::size_t RoutineRunner::count() const {
    return static_cast<std::size_t>(std::count_if(slots_.begin(), slots_.end(), [](auto& s) { return !s->dead; }));
}

void RoutineRunner::tickSlots() {
    constexpr double kEpsilon = 1e-6;
    ticking_ = true;
    // Routines started during this pass wait for the next frame.
    for (std::size_t i = 0, n = slots_.size(); i < n; ++i) {
        auto& s = *slots_[i];
        if (s.dead || !s.resume || s.suspendedFrame >= frame_) continue;
        bool due = false;
        switch (s.kind) {
            case WaitKind::NextFrame: due = true; break;
            case WaitKind::ScaledSeconds: due = time_ + kEpsilon >= s.until; break;
            case WaitKind::UnscaledSeconds: due = unscaled_ + kEpsilon >= s.until; break;
            case WaitKind::Condition: due = !s.cond || (*s.cond)(); break;
        }
        // The condition itself may have stopped this routine, and its frame is then gone.
        if (due && !s.dead) resume(s);
    }
    ticking_ = false;
    compact();
}

void RoutineRunner::compact() {
    // Every frame ends here: a frame in which no routine ended has nothing to erase.
    if (!anyDead_) return;
    std::erase_if(slots_, [](auto& s) { return s->dead && !s->running; });
    // A dead slot that is still running was kept above, so the flag stays set for a later pass.
    anyDead_ = std::any_of(slots_.begin(), slots_.end(), [](auto& s) { return s->dead; });
}

void RoutineRunner::clear() {
    for (auto& s : slots_) kill(*s);
    if (!ticking_) compact();
}

}  // namespace ludo
