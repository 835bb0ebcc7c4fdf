// Base of every behaviour on a scene object. The engine calls, in this order:
//   onCreated  once, when the component is added (after the whole scene is built, for scene
//              builders), whatever the object's active state;
//   onEnable   each time the component becomes active-and-enabled (object active in hierarchy
//              and the component enabled);
//   start      once, at the start of the first frame in which it is active-and-enabled;
//   update     every frame while active-and-enabled and not idle (only for classes that
//              override it);
//   onDisable  each time it stops being active-and-enabled, including before destruction;
//   onDestroy  once, when it or its object is destroyed.
// Tasks, routines and tweens started through a component belong to it and are dropped with it.
// Do not use gameObject() in a constructor; use onCreated.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/Tween.h"

namespace ludo {

class Device;
class Engine;
class GameObject;
struct Transform;

class Component : public Tracked {
public:
    Component() = default;
    virtual ~Component();

    GameObject& gameObject() const;
    Engine& engine() const;
    Device& device() const;
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const { return notifiedEnabled_; }
    bool started() const { return started_; }

    // An idle component is skipped by the per-frame update pass and nothing else: its
    // lifecycle, tasks, routines and tweens go on as before. A component whose update has
    // nothing to do until some state of its own changes sets it where that state is written,
    // so every frame it is skipped is one whose update would have returned at once. It stays
    // set across disable and enable; its place in the update order is kept.
    void setIdle(bool idle);
    bool idle() const { return idle_; }

    // Lifecycle; override what you need.
    virtual void onCreated() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // Delayed tasks on scaled game time. A name lets the task be asked about and cancelled.
    TaskId schedule(std::string name, float delay, std::function<void()> fn);
    TaskId schedule(float delay, std::function<void()> fn) { return schedule({}, delay, std::move(fn)); }
    TaskId scheduleRepeating(std::string name, float delay, float interval, std::function<void()> fn);
    void cancelScheduled(std::string_view name);
    void cancelScheduled(TaskId id);
    void cancelAllScheduled();
    bool isScheduled(std::string_view name) const;
    bool isAnyScheduled() const { return !tasks_.empty(); }

    // Waiting routines (see Routine.h). Returns 0 when the object is inactive: such a routine
    // is not started, with one log line.
    RoutineId startRoutine(Routine r);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    // Value animations owned by this component.
    TweenId tweenValue(float from, float to, float duration, std::function<void(float)> onUpdate,
                       std::function<void()> onComplete = {}, Ease ease = Ease::Linear);
    void cancelTweens();

    // Deferred destruction of this component alone (end of frame).
    void destroy();

    Handle<Component> handle() { return Handle<Component>(this); }

private:
    friend class Engine;
    friend class GameObject;
    friend class Scheduler;

    GameObject* object_ = nullptr;
    std::vector<TaskId> tasks_;
    std::size_t updateSlot_ = static_cast<std::size_t>(-1);
    bool enabled_ = true;
    bool created_ = false;
    bool notifiedEnabled_ = false;
    bool started_ = false;
    bool idle_ = false;
    bool inStartList_ = false;
    bool destroying_ = false;
    bool destroyed_ = false;
};

// Whether T overrides update(); components that do not are never visited per frame.
template <class T>
constexpr bool overridesUpdate() {
    if constexpr (requires { &T::update; }) {
        return !std::is_same_v<decltype(&T::update), void (Component::*)()>;
    } else {
        return true;
    }
}

}  // namespace ludo
