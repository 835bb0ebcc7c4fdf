// Playing named clips and running their end events.
#include "platform/engine/Animator.h"

#include <algorithm>

#include "base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace ludo {

// Plays one clip at a time on the object's transform. play() picks the clip and poses its first
// frame, update() advances the time and poses through apply(), and finishCycle() runs when the
// length is reached. They share playing_, a pointer into the clip maps rather than a copy; while
// it is null, update() and apply() do nothing.
void Animator::addClip(AnimationClip clip) {
    auto name = clip.name;
    own_[name] = std::move(clip);
}

bool Animator::hasClip(std::string_view name) const { return lookup(name) != nullptr; }

// A clip in own_ hides the library's clip of the same name.
const AnimationClip* Animator::lookup(std::string_view name) const {
    if (auto it = own_.find(name); it != own_.end()) return &it->second;
    return engine().animations().find(name);
}

void Animator::play(std::string_view name) {
    const AnimationClip* clip = lookup(name);
    if (!clip) {
        log("Animator on " + gameObject().name() + " has no clip " + std::string(name));
        playing_ = nullptr;
        current_.clear();
        return;
    }
    playing_ = clip;
    current_ = clip->name;
    time_ = 0;
    apply(0);
}

void Animator::stop() {
    playing_ = nullptr;
    current_.clear();
}

// Gives 0 once a one-shot clip has finished, not 1, because finishCycle() clears playing_.
float Animator::normalizedTime() const {
    if (!playing_ || playing_->length <= 0) return playing_ ? 1.0f : 0.0f;
    return std::min(1.0f, time_ / playing_->length);
}

int Animator::addEndListener(std::function<void(const std::string&)> fn) {
    return listeners_.add(std::move(fn));
}

void Animator::removeEndListener(int id) {
    listeners_.remove(id);
}

// With length 0.5 and t 0.25, k is 0.5, so a linear track from 0 to 1 writes 0.5. A clip of length
// 0 goes straight to its end values.
void Animator::apply(float t) {
    if (!playing_) return;
    const float k = playing_->length > 0 ? std::min(1.0f, t / playing_->length) : 1.0f;
    Transform& tr = gameObject().transform();
    for (const auto& track : playing_->tracks) {
        const float v = track.from + (track.to - track.from) * applyEase(track.ease, k);
        switch (track.property) {
            case ClipTrack::Property::Scale: tr.scale = Vec3{v, v, v}; break;
            case ClipTrack::Property::ScaleX: tr.scale.x = v; break;
            case ClipTrack::Property::ScaleY: tr.scale.y = v; break;
            case ClipTrack::Property::PositionX: tr.position.x = v; break;
            case ClipTrack::Property::PositionY: tr.position.y = v; break;
            case ClipTrack::Property::Rotation: tr.rotation = v; break;
            case ClipTrack::Property::Alpha: tr.alpha = v; break;
        }
    }
}

void Animator::update() {
    if (!playing_) return;
    time_ += engine().deltaTime() * speed_;
    if (time_ + 1e-6f < playing_->length) {
        apply(time_);
        return;
    }
    // Poses at exactly the length, so a late frame still lands on the end values.
    apply(playing_->length);
    finishCycle();
}

void Animator::finishCycle() {
    const AnimationClip* clip = playing_;
    const std::string name = clip->name;
    if (clip->loop && clip->length > 0) {
        // Carries the overshoot into the next cycle: time 0.52 with length 0.5 goes on from 0.02.
        // The max absorbs the small tolerance in update(), which could leave this just below 0.
        time_ = std::max(0.0f, time_ - clip->length);
    } else {
        // Cleared before the end events, so that a clip started by one of them stays playing.
        playing_ = nullptr;
    }
    // End events may play another clip, hide or destroy the object: copy what we need first.
    auto events = clip->endEvents;
    Handle<Animator> self(this);
    GameObject& object = gameObject();
    Handle<GameObject> obj(object);
    for (auto& e : events) {
        if (!obj) return;
        e(object);
    }
    if (self) listeners_.call(name);
}

}  // namespace ludo
