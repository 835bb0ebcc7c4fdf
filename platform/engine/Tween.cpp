// Value animations and the moves and pulses built on them.
#include "platform/engine/Tween.h"

#include <algorithm>
#include <optional>

#include "platform/engine/GameObject.h"

namespace ludo {

// Each animation is a list entry that advanceAll moves on, turning elapsed time into an eased
// value for its onUpdate. scaleTo and moveTo are value tweens from 0 to 1 whose callbacks blend
// start and target; scalePulse adds an entry with a pulse count, which takes the up-and-down path.
// Cancelling only marks an entry dead and advanceAll erases it at its end, so a cancel from a
// callback shifts nothing. An entry whose owner is gone neither updates nor completes.
float applyEase(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        // Overshoots before settling: t = 0.5 gives u = -0.5 and a result of about 1.09, while 0
        // and 1 still map to 0 and 1.
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            const float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}

TweenId Tweens::addTween(Tween t) {
    t.id = nextId_++;
    list_.push_back(std::move(t));
    return list_.back().id;
}

TweenId Tweens::value(const Tracked& owner, float from, float to, float duration,
                      std::function<void(float)> onUpdate, std::function<void()> onComplete, Ease ease,
                      float delay) {
    Tween t{};
    t.life = owner.lifeBlock();
    // The address is only compared, never followed; the life block tells whether the owner still
    // exists.
    t.owner = &owner;
    t.from = from;
    t.to = to;
    t.duration = duration;
    t.delay = delay;
    t.ease = ease;
    t.onUpdate = std::move(onUpdate);
    t.onComplete = std::move(onComplete);
    return addTween(std::move(t));
}

TweenId Tweens::scalePulse(GameObject& target, float factor, float duration, int pulses,
                           std::function<void()> onComplete) {
    Handle<GameObject> h(target);
    // Read once, so every step multiplies the same base and the factors don't compound.
    const Vec3 base = target.transform().scale;
    Tween t{};
    t.life = target.lifeBlock();
    t.owner = &target;
    t.from = 1;
    t.to = factor;
    t.duration = duration;
    t.delay = 0;
    // A negative count never reaches 0 in advanceAll, so it pulses until it is cancelled or its
    // owner goes.
    t.pulses = pulses == 0 ? 1 : pulses;
    t.ease = Ease::InOutQuad;
    t.onUpdate = [h, base](float k) {
        if (auto* o = h.get()) o->transform().scale = Vec3{base.x * k, base.y * k, base.z * k};
    };
    t.onComplete = std::move(onComplete);
    return addTween(std::move(t));
}

TweenId Tweens::scaleTo(GameObject& target, Vec3 scale, float duration, std::function<void()> onComplete,
                        Ease ease) {
    Handle<GameObject> h(target);
    const Vec3 a = target.transform().scale;
    return value(
        target, 0, 1, duration,
        [h, a, scale](float k) {
            if (auto* o = h.get())
                o->transform().scale = Vec3{a.x + (scale.x - a.x) * k, a.y + (scale.y - a.y) * k, a.z + (scale.z - a.z) * k};
        },
        std::move(onComplete), ease);
}

TweenId Tweens::moveTo(GameObject& target, Vec2 position, float duration, std::function<void()> onComplete,
                       Ease ease, float delay) {
    Handle<GameObject> h(target);
    // The start is taken when the move begins, after any delay.
    auto start = std::make_shared<std::optional<Vec2>>();
    return value(
        target, 0, 1, duration,
        [h, start, position](float k) {
            auto* o = h.get();
            if (!o) return;
            // Set on the first update, which comes only once the delay has run out; later updates
            // blend from the same point.
            if (!*start) *start = o->transform().position;
            Vec2 a = **start;
            o->transform().position = Vec2{a.x + (position.x - a.x) * k, a.y + (position.y - a.y) * k};
        },
        std::move(onComplete), ease, delay);
}

// onComplete does not run for a cancelled tween, even when its own last onUpdate cancels it.
void Tweens::cancel(TweenId id) {
    for (auto& t : list_)
        if (t.id == id) t.dead = true;
}

void Tweens::cancelOwner(const Tracked& owner) {
    // A new object can get a destroyed one's address, so the life block has to match as well.
    for (auto& t : list_)
        if (t.owner == &owner && t.life == owner.lifeBlock()) t.dead = true;
}

bool Tweens::active(TweenId id) const {
    for (auto& t : list_)
        if (t.id == id) return !t.dead && t.life->alive;
    return false;
}

std::size_t Tweens::count() const {
    return static_cast<std::size_t>(
        std::count_if(list_.begin(), list_.end(), [](const Tween& t) { return !t.dead && t.life->alive; }));
}

void Tweens::advanceAll(float dt) {
    // Callbacks may add or cancel tweens; new ones start next frame.
    const std::size_t n = list_.size();
    const std::uint64_t clears = clears_;
    for (std::size_t i = 0; i < n; ++i) {
        if (clears != clears_) break;  // a completion cleared the list
        if (list_[i].dead || !list_[i].life->alive) {
            list_[i].dead = true;
            continue;
        }
        Tween* t = &list_[i];
        if (t->delay > 0) {
            t->delay -= dt;
            if (t->delay > 0) continue;
            dt = -t->delay;  // the rest of this frame counts
            t->delay = 0;
        }
        t->elapsed += dt;
        bool finished = false;
        float v;
        if (t->pulses == 0) {
            float k = t->duration > 0 ? t->elapsed / t->duration : 1;
            finished = k >= 1;
            v = t->from + (t->to - t->from) * applyEase(t->ease, k);
            // Lands exactly on the target, whatever rounding the blend above left.
            if (finished) v = t->to;
        } else {
            const float d = t->duration > 0 ? t->duration : 1e-6f;
            // A long frame may cover several pulses: d = 0.4 and elapsed = 0.9 take off two and
            // leave 0.1.
            while (t->elapsed >= d && t->pulses != 0) {
                t->elapsed -= d;
                if (t->pulses > 0) --t->pulses;
            }
            finished = t->pulses == 0;
            float phase = finished ? 0 : t->elapsed / d;  // 0..1 up and back
            // Rises in the first half and falls in the second: from 1 to 1.2, phase 0.25 gives k =
            // 0.5 and v = 1.1, phase 0.5 gives 1.2, and a finished pulse is back at 1.
            float k = phase < 0.5f ? phase * 2 : (1 - phase) * 2;
            v = t->from + (t->to - t->from) * applyEase(t->ease, k);
        }
        // Called from a local, as the callback may add tweens, which moves the list; moved
        // there and back, as a copy would allocate on every frame of every tween.
        auto onUpdate = std::move(t->onUpdate);
        if (onUpdate) onUpdate(v);
        if (clears != clears_) break;  // the callback cleared the list (and may have added more)
        t = &list_[i];  // the callback may have added tweens
        t->onUpdate = std::move(onUpdate);
        if (finished && !t->dead && t->life->alive) {
            // Marked before the callback runs, so active is already false inside it.
            t->dead = true;
            auto done = std::move(t->onComplete);
            if (done) done();
        }
    }
    std::erase_if(list_, [](const Tween& t) { return t.dead; });
}

}  // namespace ludo
