// Value animations: a value from one number to another over a duration, with a per-frame and a
// completion callback, plus the scale pulses and moves built on it. Every tween has an owner
// (a component or an object) and is dropped, without further callbacks, once the owner is gone.
// Tweens advance on scaled game time after the frame's updates.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"

namespace ludo {

class GameObject;
using TweenId = std::uint64_t;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutBack };

float applyEase(Ease ease, float t);

class Tweens {
public:
    // onUpdate receives the eased value each frame, and `to` on the last; onComplete follows it.
    TweenId value(const Tracked& owner, float from, float to, float duration,
                  std::function<void(float)> onUpdate, std::function<void()> onComplete = {},
                  Ease ease = Ease::Linear, float delay = 0);
    // Scales the object from its current scale to scale * factor and back, `pulses` times
    // (-1: until cancelled), each pulse lasting `duration`; the scale is restored at the end.
    TweenId scalePulse(GameObject& target, float factor, float duration, int pulses = 1,
                       std::function<void()> onComplete = {});
    TweenId scaleTo(GameObject& target, Vec3 scale, float duration, std::function<void()> onComplete = {},
                    Ease ease = Ease::Linear);
    TweenId moveTo(GameObject& target, Vec2 position, float duration, std::function<void()> onComplete = {},
                   Ease ease = Ease::Linear, float delay = 0);

    void cancel(TweenId id);
    void cancelOwner(const Tracked& owner);
    bool active(TweenId id) const;
    std::size_t count() const;

    // Most frames have no tween running: that is seen here, without a call.
    void advance(float dt) {
        if (!list_.empty()) advanceAll(dt);
    }
    void clear() {
        list_.clear();
        ++clears_;
    }

private:
    struct Tween {
        TweenId id;
        std::shared_ptr<detail::LifeBlock> life;
        const Tracked* owner;
        float from, to, duration, delay, elapsed = 0;
        int pulses = 0;  // 0 plain value; >0 or -1 ping-pong pulses
        Ease ease;
        std::function<void(float)> onUpdate;
        std::function<void()> onComplete;
        bool dead = false;
    };
    TweenId addTween(Tween t);
    void advanceAll(float dt);

    std::vector<Tween> list_;

    std::uint64_t clears_ = 0;  // lets a pass see that a callback cleared the list
    TweenId nextId_ = 1;
};

}  // namespace ludo
