// Named animation clips with a length, what they change, and end events; and the Animator
// component that plays them. Clips come from the animator's own registry or, failing that, the
// engine-wide library the layouts fill ("ShowScreen", "HideScreen", ...). play(name) restarts the
// clip; after length / speed seconds of game time its end events and the end listeners run
// (each cycle, for a looping clip). Like every update, an animator only runs while active.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/Listeners.h"
#include "platform/engine/Component.h"
#include "platform/engine/Tween.h"

namespace ludo {

class GameObject;

struct ClipTrack {
    enum class Property { Scale, ScaleX, ScaleY, PositionX, PositionY, Rotation, Alpha };
    Property property = Property::Scale;
    float from = 0;
    float to = 1;
    Ease ease = Ease::Linear;
};

struct AnimationClip {
    std::string name;
    float length = 0;  // seconds at speed 1
    bool loop = false;
    std::vector<ClipTrack> tracks{};
    // Run at the end with the animated object (e.g. "hide the window").
    std::vector<std::function<void(GameObject&)>> endEvents{};
};

class AnimationLibrary {
public:
    void define(AnimationClip clip) {
        auto name = clip.name;
        clips_[name] = std::move(clip);
    }
    const AnimationClip* find(std::string_view name) const {
        auto it = clips_.find(std::string(name));
        return it == clips_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, AnimationClip> clips_;
};

class Animator : public Component {
public:
    void addClip(AnimationClip clip);
    bool hasClip(std::string_view name) const;
    // Restarts the named clip from its beginning; an unknown name logs one line and stops.
    void play(std::string_view name);
    void stop();
    bool isPlaying() const { return playing_ != nullptr; }
    const std::string& currentClip() const { return current_; }
    float normalizedTime() const;
    float speed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }

    int addEndListener(std::function<void(const std::string& clip)> fn);
    void removeEndListener(int id);
    void removeAllEndListeners() { listeners_.clear(); }

    void update() override;

private:
    const AnimationClip* lookup(std::string_view name) const;
    void apply(float t);
    void finishCycle();

    std::map<std::string, AnimationClip, std::less<>> own_;
    const AnimationClip* playing_ = nullptr;
    std::string current_;
    float time_ = 0;
    float speed_ = 1;
    Listeners<const std::string&> listeners_;
};

}  // namespace ludo
