// Component accessors and the tasks, routines and tweens a component owns.
#include "platform/engine/Component.h"

#include "base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace ludo {

// Passes a component's requests on to the engine that holds its object: switching it on or off,
// timed tasks, routines, tweens and destruction. The component keeps flags and task ids; the
// scheduler, routines and tweens are the engine's and are told who the owner is, so its work can
// be dropped with it. Most calls reach the engine through object_ and need an attached component,
// while setEnabled and setIdle also work before that.
Component::~Component() = default;

GameObject& Component::gameObject() const {
    LUDO_ASSERT(object_, "gameObject() used before the component was added; use onCreated, not the constructor");
    return *object_;
}
Engine& Component::engine() const { return gameObject().engine(); }
Device& Component::device() const { return engine().device(); }
Transform& Component::transform() const { return gameObject().transform(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Compares the wanted state with the last one notified, so enabling a component under an
    // inactive object calls nothing yet.
    if (object_) engine().refresh(*this);
}

void Component::setIdle(bool idle) {
    if (idle_ == idle) return;
    idle_ = idle;
    if (object_) engine().syncUpdatable(*this);
}

TaskId Component::schedule(std::string name, float delay, std::function<void()> fn) {
    if (destroyed_) return 0;  // it would outlive its owner
    Engine& e = engine();
    // The due time is absolute: at time 10 a delay of 2.5 is due at 12.5.
    return e.scheduler().add(this, std::move(name), e.timeExact() + delay, 0, std::move(fn));
}

TaskId Component::scheduleRepeating(std::string name, float delay, float interval, std::function<void()> fn) {
    if (destroyed_) return 0;
    Engine& e = engine();
    // A zero interval would mean "every frame"; the scheduler runs a task at most once a frame.
    return e.scheduler().add(this, std::move(name), e.timeExact() + delay, interval > 0 ? interval : 1e-9,
                             std::move(fn));
}

void Component::cancelScheduled(std::string_view name) {
    auto& s = engine().scheduler();
    // Copied, since cancelling may change tasks_ during the loop; every task of that name goes.
    auto ids = tasks_;
    for (TaskId id : ids)
        if (const std::string* n = s.nameOf(id); n && *n == name) s.cancel(id);
}

void Component::cancelScheduled(TaskId id) {
    // An id that is not this component's own is ignored.
    if (std::find(tasks_.begin(), tasks_.end(), id) != tasks_.end()) engine().scheduler().cancel(id);
}

void Component::cancelAllScheduled() {
    auto& s = engine().scheduler();
    auto ids = tasks_;
    for (TaskId id : ids) s.cancel(id);
}

bool Component::isScheduled(std::string_view name) const {
    auto& s = engine().scheduler();
    for (TaskId id : tasks_)
        if (const std::string* n = s.nameOf(id); n && *n == name) return true;
    return false;
}

RoutineId Component::startRoutine(Routine r) {
    // Tests the object's activity, not enabled_: a disabled component on an active object may
    // start routines, and refresh lets it keep them.
    if (destroyed_ || !gameObject().activeInHierarchy()) {
        log("Routine not started: " + gameObject().name() + " is inactive");
        return 0;
    }
    return engine().routines().start(this, std::move(r));
}

void Component::stopRoutine(RoutineId id) { engine().routines().stop(id); }
void Component::stopAllRoutines() { engine().routines().stopOwner(this); }

TweenId Component::tweenValue(float from, float to, float duration, std::function<void(float)> onUpdate,
                              std::function<void()> onComplete, Ease ease) {
    return engine().tweens().value(*this, from, to, duration, std::move(onUpdate), std::move(onComplete), ease);
}

void Component::cancelTweens() { engine().tweens().cancelOwner(*this); }

void Component::destroy() { engine().destroy(*this); }

}  // namespace ludo
