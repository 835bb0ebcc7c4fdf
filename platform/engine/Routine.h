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
// the routine, so that object must outlive the routine.
#pragma once

#include <concepts>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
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

// g++ 12 can destroy a temporary of a co_await expression twice. A condition that owned
// anything (a shared_ptr capture, or a std::function's heap copy of a larger lambda) would then
// free it while the routine still uses it. So a condition is kept inline, and only a callable
// whose copy and destruction are trivial (capturing pointers, references and numbers) fits:
// destroying it twice does nothing. Anything else does not compile; keep the state in the
// routine's own frame or in the component and capture a pointer to it.
inline constexpr std::size_t kWaitConditionBytes = 4 * sizeof(void*);

template <class F>
concept WaitCondition = std::is_invocable_r_v<bool, F&> && std::is_trivially_copyable_v<F> &&
                        std::is_trivially_destructible_v<F> && sizeof(F) <= kWaitConditionBytes &&
                        alignof(F) <= alignof(std::max_align_t);

class WaitUntil {
public:
    template <class F>
        requires(!std::same_as<std::decay_t<F>, WaitUntil> && WaitCondition<std::decay_t<F>>)
    explicit WaitUntil(F&& condition) {
        using Fn = std::decay_t<F>;
        ::new (static_cast<void*>(storage_)) Fn(std::forward<F>(condition));
        call_ = [](void* fn) -> bool { return (*static_cast<Fn*>(fn))(); };
    }

    bool operator()() { return call_(storage_); }

private:
    alignas(std::max_align_t) unsigned char storage_[kWaitConditionBytes];
    bool (*call_)(void*);
};
static_assert(std::is_trivially_copyable_v<WaitUntil> && std::is_trivially_destructible_v<WaitUntil>,
              "a routine's wait must survive being destroyed twice");

// What a suspended routine waits for.
enum class WaitKind { NextFrame, ScaledSeconds, UnscaledSeconds, Condition };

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

        // The awaiter is a co_await temporary too, so it holds nothing that needs destroying.
        struct Wait {
            promise_type* p;
            WaitKind kind;
            double seconds;
            std::optional<WaitUntil> cond;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h);
            void await_resume() const noexcept {}
        };
        Wait await_transform(WaitSeconds w) { return Wait{this, WaitKind::ScaledSeconds, w.seconds, {}}; }
        Wait await_transform(WaitSecondsUnscaled w) {
            return Wait{this, WaitKind::UnscaledSeconds, w.seconds, {}};
        }
        Wait await_transform(NextFrame) { return Wait{this, WaitKind::NextFrame, 0, {}}; }
        Wait await_transform(WaitUntil w) { return Wait{this, WaitKind::Condition, 0, w}; }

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
    WaitKind kind = WaitKind::NextFrame;
    double until = 0;
    std::uint64_t suspendedFrame = 0;
    std::optional<WaitUntil> cond;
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
    void setClock(std::uint64_t frame, double time, double unscaledTime) {
        frame_ = frame;
        time_ = time;
        unscaled_ = unscaledTime;
    }
    // Resumes every routine whose wait is over; called once per frame after the updates. Most
    // frames have no routine at all.
    void tick() {
        if (slots_.empty() && !anyDead_) return;
        tickSlots();
    }
    void clear();

    std::uint64_t frame() const { return frame_; }
    double time() const { return time_; }
    double unscaledTime() const { return unscaled_; }

private:
    void tickSlots();
    void resume(detail::RoutineSlot& s);
    void kill(detail::RoutineSlot& s);
    void compact();

    std::vector<std::unique_ptr<detail::RoutineSlot>> slots_;
    RoutineId nextId_ = 1;
    std::uint64_t frame_ = 0;
    double time_ = 0;
    double unscaled_ = 0;
    bool ticking_ = false;
    bool anyDead_ = false;  // a slot may be dead: compact has something to erase
};

}  // namespace ludo
