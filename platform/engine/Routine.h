// Waiting routines: C++20 coroutines owned by a component.
//
//   ludo::Routine MyController::rollLater() {
//       co_await ludo::WaitSeconds{0.5f};     // scaled game time
//       co_await ludo::NextFrame{};
//       co_await ludo::WaitUntil{[this] { return ready; }};
//       co_await otherRoutine();             // runs another routine to its end
//   }
//   startRoutine(rollLater());
//
// A routine runs synchronously up to its first co_await when started and is resumed after the
// frame's updates. It is destroyed, never resumed, when its owner is destroyed, when the owner's
// object becomes inactive, or when it is stopped. Only the awaitables below may be awaited.
// Prefer member functions: a coroutine lambda keeps its captures in the lambda object, not in
// the routine, so that object must outlive the routine. Give a WaitUntil condition only
// captures that are trivially destroyed (pointers, references, numbers): g++ 12 can destroy a
// temporary of a co_await expression twice, and a captured shared_ptr then frees its object
// while it is still in use.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ludo {

class Component;
class RoutineRunner;
using RoutineId = std::uint64_t;

struct WaitSeconds {
    float seconds;
};
struct WaitSecondsUnscaled {
    float seconds;
};
struct NextFrame {};
struct WaitUntil {
    std::function<bool()> condition;
};

namespace detail {
struct RoutineSlot;
}

class Routine {
public:
    struct promise_type;
    using handle_type = std::coroutine_handle<promise_type>;

    struct promise_type {
        detail::RoutineSlot* slot = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(handle_type::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept {
            struct Final {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(handle_type h) noexcept {
                    auto c = h.promise().continuation;
                    return c ? c : std::noop_coroutine();
                }
                void await_resume() noexcept {}
            };
            return Final{};
        }
        void return_void() {}
        void unhandled_exception();

        struct Wait {
            promise_type* p;
            int kind;
            double seconds;
            std::function<bool()> cond;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h);
            void await_resume() const noexcept {}
        };
        Wait await_transform(WaitSeconds w) { return Wait{this, 1, w.seconds, {}}; }
        Wait await_transform(WaitSecondsUnscaled w) { return Wait{this, 2, w.seconds, {}}; }
        Wait await_transform(NextFrame) { return Wait{this, 0, 0, {}}; }
        Wait await_transform(WaitUntil w) { return Wait{this, 3, 0, std::move(w.condition)}; }

        struct Nested;
        Nested await_transform(Routine&& r);
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = nullptr;
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    bool valid() const { return static_cast<bool>(h_); }

private:
    friend class RoutineRunner;
    friend struct promise_type::Nested;
    explicit Routine(handle_type h) : h_(h) {}
    handle_type h_;
};

// Awaiting a routine from another one starts it and resumes the caller when it ends.
struct Routine::promise_type::Nested {
    promise_type* parent;
    Routine child;
    bool await_ready() const noexcept { return !child.h_ || child.h_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> h) {
        child.h_.promise().slot = parent->slot;
        child.h_.promise().continuation = h;
        return child.h_;
    }
    void await_resume() const noexcept {}
};

inline Routine::promise_type::Nested Routine::promise_type::await_transform(Routine&& r) {
    return Nested{this, std::move(r)};
}

namespace detail {
struct RoutineSlot {
    RoutineId id = 0;
    Component* owner = nullptr;
    RoutineRunner* runner = nullptr;
    Routine root;
    std::coroutine_handle<> resume;  // innermost suspended frame
    int kind = 0;                    // 0 next frame, 1 scaled seconds, 2 unscaled, 3 condition
    double until = 0;
    std::uint64_t suspendedFrame = 0;
    std::function<bool()> cond;
    bool running = false;
    bool dead = false;
};
}  // namespace detail

// Holds and resumes every routine of one engine.
class RoutineRunner {
public:
    ~RoutineRunner();
    RoutineId start(Component* owner, Routine r);
    void stop(RoutineId id);
    void stopOwner(const Component* owner);
    bool running(RoutineId id) const;
    std::size_t count() const;
    // The engine sets the clock at the start of each frame; waits measure from it.
    void setClock(std::uint64_t frame, double time, double unscaledTime);
    // Resumes every routine whose wait is over; called once per frame after the updates.
    void tick();
    void clear();

    std::uint64_t frame() const { return frame_; }
    double time() const { return time_; }
    double unscaledTime() const { return unscaled_; }

private:
    void resume(detail::RoutineSlot& s);
    void kill(detail::RoutineSlot& s);
    void compact();

    std::vector<std::unique_ptr<detail::RoutineSlot>> slots_;
    RoutineId nextId_ = 1;
    std::uint64_t frame_ = 0;
    double time_ = 0;
    double unscaled_ = 0;
    bool ticking_ = false;
};

}  // namespace ludo
