// The engine of one device: every scene object, the frame loop, game time, the scheduler,
// routines, tweens, animation clips, runtime pictures, master volume, random numbers and scenes
// registered by name. One frame runs, in order: start for newly enabled components, update,
// due tasks, routines, tweens, then the end of frame (deferred destroys, then a pending scene
// load). Everything runs on the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Listeners.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Picture.h"
#include "platform/engine/Random.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/Tween.h"

namespace ludo {

class Device;

// Creates a scene's objects. Lifecycle calls for them run after the builder returns.
using SceneBuilder = std::function<void(Engine&)>;

class Engine {
public:
    explicit Engine(Device& device, std::uint64_t seed = 0x5eed);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Device& device() const { return *device_; }

    // Objects.
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    // By name, or by path from a root ("Canvas/Menu/Play"). Objects being destroyed are skipped.
    GameObject* find(std::string_view nameOrPath, bool includeInactive = false) const;
    std::vector<GameObject*> findAll(std::string_view name, bool includeInactive = false) const;
    template <class T>
    T* findComponent(bool includeInactive = false) const {
        T* found = nullptr;
        visit(includeInactive, [&](GameObject& o) {
            found = o.getComponent<T>();
            return found != nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> findComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        visit(includeInactive, [&](GameObject& o) {
            for (auto* t : o.getComponents<T>()) out.push_back(t);
            return false;
        });
        return out;
    }
    std::vector<GameObject*> roots() const;

    void destroy(GameObject& object);           // at the end of the frame
    void destroy(Component& component);         // at the end of the frame
    void destroyImmediate(GameObject& object);  // now, with its lifecycle calls
    // Keeps a root object (a child is made a root first) across scene loads.
    void keepAcrossLoads(GameObject& object);

    // Scenes.
    void registerScene(std::string name, SceneBuilder builder);
    bool hasScene(std::string_view name) const;
    // Takes effect at the end of the current (or next) frame: every object not kept is
    // destroyed, then the scene is built. An unknown name logs one line and changes nothing.
    void loadScene(std::string name);
    const std::string& activeScene() const { return activeScene_; }
    const std::string& pendingScene() const { return pendingScene_; }
    int addSceneLoadedListener(std::function<void(const std::string&)> fn);
    void removeSceneLoadedListener(int id);

    // Frames and time. Times are in seconds; scaled time drives tasks, routines and tweens.
    void frame(float unscaledDelta);
    bool inFrame() const { return inFrame_; }
    std::uint64_t frameCount() const { return frameCount_; }
    float time() const { return static_cast<float>(time_); }
    double timeExact() const { return time_; }
    float deltaTime() const { return delta_; }
    float unscaledTime() const { return static_cast<float>(unscaled_); }
    float unscaledDeltaTime() const { return unscaledDelta_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }

    // A task nobody owns (for services and tools); components use Component::schedule.
    TaskId schedule(std::string name, float delay, std::function<void()> fn);

    Random& random() { return random_; }
    Scheduler& scheduler() { return scheduler_; }
    RoutineRunner& routines() { return routines_; }
    Tweens& tweens() { return tweens_; }
    AnimationLibrary& animations() { return animations_; }
    PictureStore& pictures() { return pictures_; }

    float masterVolume() const { return masterVolume_; }
    void setMasterVolume(float v) { masterVolume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }

    // How much larger than their font size every text is drawn (the player's text size); a
    // text still fits the box it is given.
    float textScale() const { return textScale_; }
    void setTextScale(float s) { textScale_ = s < 0.5f ? 0.5f : (s > 2 ? 2 : s); }

    // Destroys every object, kept ones too, with their lifecycle calls. The Device calls it
    // while its services are still there.
    void shutdown();

    // Number of components that are visited every frame (those overriding update).
    std::size_t updatableCount() const;

private:
    friend class GameObject;
    friend class Component;

    template <class F>
    void visit(bool includeInactive, F&& f) const {
        for (auto& r : roots_)
            if (visitFrom(*r, includeInactive, f)) return;
    }
    template <class F>
    static bool visitFrom(GameObject& o, bool includeInactive, F& f) {
        if (o.destroying_ || (!includeInactive && !o.activeInHierarchy_)) return false;
        if (f(o)) return true;
        for (auto& c : o.children_)
            if (visitFrom(*c, includeInactive, f)) return true;
        return false;
    }

    void componentAttached(Component& c, bool updatable);
    void create(Component& c);
    void refresh(Component& c);
    void propagateActive(GameObject& o);
    void reparent(GameObject& o, GameObject* newParent);
    std::vector<std::unique_ptr<GameObject>>& siblings(GameObject& o);
    void disableTree(GameObject& o);
    void destroyTree(GameObject& o);
    void retireComponent(Component& c);
    void destroyComponentNow(Component& c);
    // Called only when the start list is not empty (most frames start nothing).
    void runStarts();
    void runUpdates();
    void endOfFrame();
    // Most frames end with nothing to destroy, load or close up: what endOfFrame looks at.
    bool endOfFrameHasWork() const {
        return !pendingComponentDestroy_.empty() || !pendingDestroy_.empty() || !pendingScene_.empty() ||
               updatableHoles_ || !graveyard_.empty() || !componentGraveyard_.empty();
    }
    template <class F>
    void forEachChildAsItWas(GameObject& o, F&& fn);
    void applySceneLoad();

    Device* device_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    // Which of them are started, enabled and not idle is a bit set beside the list, so the
    // per-frame pass jumps from one live component to the next instead of reading every
    // component; kept in step wherever those three flags change.
    void syncUpdatable(Component& c);
    std::vector<Component*> updatables_;
    std::vector<std::uint64_t> liveUpdatables_;
    std::vector<Handle<Component>> activeWalkComponents_;
    std::vector<Handle<GameObject>> activeWalkObjects_;
    std::vector<GameObject*> treeWalk_;
    std::vector<Component*> retireWalk_;
    bool updatableHoles_ = false;
    std::vector<Handle<Component>> startList_;
    std::vector<Handle<Component>> startingNow_;
    std::vector<Handle<Component>> pendingCreate_;
    std::vector<Handle<GameObject>> pendingDestroy_;
    std::vector<Handle<Component>> pendingComponentDestroy_;
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    int building_ = 0;

    std::map<std::string, SceneBuilder, std::less<>> scenes_;
    std::string activeScene_;
    std::string pendingScene_;
    Listeners<const std::string&> sceneListeners_;

    bool inFrame_ = false;
    std::uint64_t frameCount_ = 0;
    double time_ = 0;
    double unscaled_ = 0;
    float delta_ = 0;
    float unscaledDelta_ = 0;
    float timeScale_ = 1;
    float masterVolume_ = 1;
    float textScale_ = 1;

    Random random_;
    Scheduler scheduler_;
    RoutineRunner routines_;
    Tweens tweens_;
    AnimationLibrary animations_;
    PictureStore pictures_;
};

}  // namespace ludo
