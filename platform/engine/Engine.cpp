// The frame loop, object lifetime and lifecycle calls, and scene loading.
#include "platform/engine/Engine.h"

#include <algorithm>
#include <bit>

#include "base/Log.h"
#include "platform/engine/Device.h"

namespace ludo {

// Runs one device's scene: a tree of objects owned from roots_ down, the lifecycle calls of their
// components, and the frame that drives both. A frame sets the clock, then runs starts, updates,
// due tasks, routines and tweens, and last the queued destruction and scene load. Changes of
// activity lead to refresh, which decides whether a component is live and sends onEnable or
// onDisable; syncUpdatable mirrors that into one bit per slot for runUpdates to scan. Callbacks
// may destroy things midway, so removed objects and components wait in graveyards until the frame
// ends.
Engine::Engine(Device& device, std::uint64_t seed) : device_(&device), random_(seed) {
    routines_.setClock(0, 0, 0);
}

// Device's destructor has already called shutdown while its services existed; this second call
// then finds empty lists.
Engine::~Engine() { shutdown(); }

GameObject& Engine::createObject(std::string name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& ref = *obj;
    if (parent) {
        ref.parent_ = parent;
        // Copied directly rather than propagated: the new object has no children to tell.
        ref.activeInHierarchy_ = parent->activeInHierarchy_;
        parent->children_.push_back(std::move(obj));
    } else {
        roots_.push_back(std::move(obj));
    }
    return ref;
}

GameObject* Engine::find(std::string_view nameOrPath, bool includeInactive) const {
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::string_view path = nameOrPath;
        while (!path.empty() && path.front() == '/') path.remove_prefix(1);
        // "/a/b/c" becomes root "a" and rest "b/c". Several roots may share a name, so the search
        // goes on when one of them lacks the child.
        auto slash = path.find('/');
        std::string_view rootName = path.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        for (auto& r : roots_) {
            if (r->destroying_ || r->name_ != rootName) continue;
            GameObject* o = rest.empty() ? r.get() : r->findChild(rest);
            if (o && (includeInactive || o->activeInHierarchy_)) return o;
        }
        return nullptr;
    }
    GameObject* found = nullptr;
    // Returning true ends the walk at the first match; findAll returns false to see every object.
    visit(includeInactive, [&](GameObject& o) {
        if (o.name_ != nameOrPath) return false;
        found = &o;
        return true;
    });
    return found;
}

std::vector<GameObject*> Engine::findAll(std::string_view name, bool includeInactive) const {
    std::vector<GameObject*> out;
    visit(includeInactive, [&](GameObject& o) {
        if (o.name_ == name) out.push_back(&o);
        return false;
    });
    return out;
}

// Objects queued by destroy() are still listed, as they stay in roots_ until the end of the frame.
std::vector<GameObject*> Engine::roots() const {
    std::vector<GameObject*> out;
    for (auto& r : roots_) out.push_back(r.get());
    return out;
}

std::vector<std::unique_ptr<GameObject>>& Engine::siblings(GameObject& o) {
    return o.parent_ ? o.parent_->children_ : roots_;
}

void Engine::reparent(GameObject& o, GameObject* newParent) {
    if (newParent == o.parent_ || o.destroyStarted_) return;
    for (GameObject* p = newParent; p; p = p->parent_)
        LUDO_ASSERT(p != &o, "setParent would make an object its own ancestor");
    auto& from = siblings(o);
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == &o; });
    if (it == from.end()) return;
    // Taken out before the erase, which would otherwise delete the object along with its list
    // entry.
    auto owned = std::move(*it);
    from.erase(it);
    o.parent_ = newParent;
    (newParent ? newParent->children_ : roots_).push_back(std::move(owned));
    // The new parent may be active where the old one was not, or the reverse; with no difference
    // this returns at once.
    propagateActive(o);
}

void Engine::propagateActive(GameObject& o) {
    const bool eff = o.activeSelf_ && (!o.parent_ || o.parent_->activeInHierarchy_);
    // Children depend only on this value and their own flag, so if it is unchanged the whole
    // subtree is too.
    if (eff == o.activeInHierarchy_) return;
    // Written before the walk, because refresh and the children's own calls read it.
    o.activeInHierarchy_ = eff;
    // Callbacks may add, remove or destroy things; walk snapshots through handles. The snapshots
    // share two stacks that each call pops back to where it found them, so showing and hiding
    // objects, which the game does all the time, allocates nothing once the stacks have grown.
    const std::size_t compBase = activeWalkComponents_.size(), kidBase = activeWalkObjects_.size();
    for (auto& c : o.components_) activeWalkComponents_.emplace_back(c.get());
    for (auto& c : o.children_) activeWalkObjects_.emplace_back(c.get());
    const std::size_t compEnd = activeWalkComponents_.size(), kidEnd = activeWalkObjects_.size();
    // By index: a nested call may grow the stacks.
    for (std::size_t i = compBase; i < compEnd; ++i)
        if (auto* c = activeWalkComponents_[i].get()) refresh(*c);
    // A child that a callback moved elsewhere was already brought up to date by reparent, so it is
    // skipped here.
    for (std::size_t i = kidBase; i < kidEnd; ++i)
        if (auto* c = activeWalkObjects_[i].get(); c && c->parent_ == &o) propagateActive(*c);
    activeWalkComponents_.resize(compBase);
    activeWalkObjects_.resize(kidBase);
}

void Engine::componentAttached(Component& c, bool updatable) {
    if (updatable) {
        c.updateSlot_ = updatables_.size();
        updatables_.push_back(&c);
        // One word holds the bits of 64 slots: the 65th component finds 1 * 64 < 65 and adds a
        // second word, with all bits clear.
        if (liveUpdatables_.size() * 64 < updatables_.size()) liveUpdatables_.push_back(0);
    }
    if (building_ > 0)
        pendingCreate_.emplace_back(&c);
    else
        create(c);
}

void Engine::create(Component& c) {
    if (c.created_ || c.destroyed_) return;
    // Setup code may add components to any device; their calls run on their own device.
    Device::Scope scope(*device_);
    // Set before onCreated, so a setEnabled call made there can already take effect through
    // refresh.
    c.created_ = true;
    Handle<Component> h(c);
    c.onCreated();
    // onCreated may have destroyed the component, hence the handle.
    if (h) refresh(c);
}

void Engine::refresh(Component& c) {
    const GameObject& o = *c.object_;
    const bool want = c.created_ && !c.destroying_ && !c.destroyed_ && c.enabled_ && o.activeInHierarchy_ &&
                      !o.destroyStarted_;
    if (want == c.notifiedEnabled_) return;
    Device::Scope scope(*device_);
    // Recorded before the callbacks: a nested refresh with the same outcome returns early instead
    // of notifying twice.
    c.notifiedEnabled_ = want;
    syncUpdatable(c);
    if (want) {
        // A component switched off and on again before its first frame is still queued only once.
        if (!c.started_ && !c.inStartList_) {
            c.inStartList_ = true;
            startList_.emplace_back(&c);
        }
        c.onEnable();
    } else {
        // Routines end with their object's activity (a disabled component keeps its own).
        if (!o.activeInHierarchy_ || o.destroyStarted_ || c.destroying_) routines_.stopOwner(&c);
        c.onDisable();
    }
}

void Engine::destroy(GameObject& object) {
    if (object.destroying_) return;
    // Only marks and queues: the object stays active and keeps updating until the end of the
    // frame.
    object.destroying_ = true;
    pendingDestroy_.emplace_back(&object);
}

void Engine::destroy(Component& component) {
    if (component.destroying_ || component.destroyed_) return;
    component.destroying_ = true;
    pendingComponentDestroy_.emplace_back(&component);
}

void Engine::destroyImmediate(GameObject& object) {
    // Tests destroyStarted_, not destroying_, because an object queued by destroy() arrives with
    // destroying_ already set.
    if (object.destroyStarted_) return;
    Device::Scope scope(*device_);
    object.destroying_ = true;
    // The whole tree is disabled before any onDestroy in it runs, so each onDisable still finds
    // its neighbours undestroyed.
    disableTree(object);
    destroyTree(object);
    auto& from = siblings(object);
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == &object; });
    if (it != from.end()) {
        // Kept until the end of the frame: a callback of this object may still be on the stack.
        graveyard_.push_back(std::move(*it));
        from.erase(it);
    }
    // Cleared only now, since siblings() needs the parent to find the owning list.
    object.parent_ = nullptr;
}

// Both walks snapshot through the shared stacks (see propagateActive): a scene's teardown visits
// every object, and a list per object would be most of its cost.
template <class F>
void Engine::forEachChildAsItWas(GameObject& o, F&& fn) {
    const std::size_t base = treeWalk_.size();
    for (auto& c : o.children_) treeWalk_.push_back(c.get());
    const std::size_t end = treeWalk_.size();
    // By index, because fn recurses and may grow the stack. Plain pointers do here: a child
    // destroyed meanwhile sits in the graveyard and is not yet freed.
    for (std::size_t i = base; i < end; ++i) fn(*treeWalk_[i]);
    treeWalk_.resize(base);
}

void Engine::disableTree(GameObject& o) {
    // Makes refresh want every component here disabled, whatever its own flag says; those never
    // notified as enabled get no onDisable.
    o.destroyStarted_ = true;
    const std::size_t compBase = activeWalkComponents_.size();
    for (auto& c : o.components_) activeWalkComponents_.emplace_back(c.get());
    const std::size_t compEnd = activeWalkComponents_.size();
    for (std::size_t i = compBase; i < compEnd; ++i)
        if (auto* c = activeWalkComponents_[i].get()) refresh(*c);
    activeWalkComponents_.resize(compBase);
    forEachChildAsItWas(o, [this](GameObject& k) { disableTree(k); });
}

void Engine::destroyTree(GameObject& o) {
    const std::size_t compBase = retireWalk_.size();
    for (auto& c : o.components_) retireWalk_.push_back(c.get());
    const std::size_t compEnd = retireWalk_.size();
    for (std::size_t i = compBase; i < compEnd; ++i) retireComponent(*retireWalk_[i]);
    retireWalk_.resize(compBase);
    forEachChildAsItWas(o, [this](GameObject& k) { destroyTree(k); });
    o.markDead();
}

void Engine::retireComponent(Component& c) {
    if (c.destroyed_) return;
    // Set before onDestroy, so schedule and startRoutine called from there return 0 and leave
    // nothing behind.
    c.destroyed_ = true;
    // A component whose onCreated never ran gets no onDestroy either.
    if (c.created_) c.onDestroy();
    c.cancelAllScheduled();
    routines_.stopOwner(&c);
    tweens_.cancelOwner(c);
    if (c.updateSlot_ < updatables_.size()) {
        // Emptied rather than erased: runUpdates may be walking the list by index, and later slots
        // must not shift. The bit is cleared too, so the null is never called; endOfFrame closes
        // the gap.
        updatables_[c.updateSlot_] = nullptr;
        liveUpdatables_[c.updateSlot_ / 64] &= ~(std::uint64_t{1} << (c.updateSlot_ % 64));
        updatableHoles_ = true;
    }
    // Out of range for any list, which turns later syncUpdatable calls into no-ops.
    c.updateSlot_ = static_cast<std::size_t>(-1);
    c.markDead();
}

void Engine::destroyComponentNow(Component& c) {
    Device::Scope scope(*device_);
    // destroying_ is already set by destroy(), so this sends the onDisable that must come before
    // onDestroy.
    refresh(c);
    retireComponent(c);
    auto& list = c.object_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    if (it != list.end()) {
        componentGraveyard_.push_back(std::move(*it));
        list.erase(it);
    }
}

void Engine::keepAcrossLoads(GameObject& object) {
    // A scene load looks at kept_ on roots only, so a kept object has to be one.
    if (object.parent_) reparent(object, nullptr);
    object.kept_ = true;
}

void Engine::registerScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

bool Engine::hasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

// Takes effect at the end of the frame. A later call replaces the name, and an empty one loads
// nothing.
void Engine::loadScene(std::string name) { pendingScene_ = std::move(name); }

int Engine::addSceneLoadedListener(std::function<void(const std::string&)> fn) {
    return sceneListeners_.add(std::move(fn));
}

void Engine::removeSceneLoadedListener(int id) {
    sceneListeners_.remove(id);
}

TaskId Engine::schedule(std::string name, float delay, std::function<void()> fn) {
    // No owner: the task is not dropped with any component.
    return scheduler_.add(nullptr, std::move(name), time_ + delay, 0, std::move(fn));
}

std::size_t Engine::updatableCount() const {
    return static_cast<std::size_t>(std::count_if(updatables_.begin(), updatables_.end(), [](auto* c) { return c; }));
}

void Engine::syncUpdatable(Component& c) {
    const std::size_t slot = c.updateSlot_;
    // Components that do not override update have no slot and stop here.
    if (slot >= updatables_.size()) return;
    const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
    // The bit is set exactly when the component has started, is live and is not idle. Slot 70 is
    // bit 6 of word 1.
    if (c.started_ && c.notifiedEnabled_ && !c.idle_)
        liveUpdatables_[slot / 64] |= bit;
    else
        liveUpdatables_[slot / 64] &= ~bit;
}

void Engine::runStarts() {
    // Swapped with a list kept for it, so neither gives up its storage.
    auto& list = startingNow_;
    // Components enabled during a start() land in the other list and wait for the next frame.
    list.swap(startList_);
    struct Clear {
        std::vector<Handle<Component>>& list;
        ~Clear() { list.clear(); }
    } clear{list};
    for (auto& h : list) {
        Component* c = h.get();
        if (!c) continue;
        // Cleared even when the start is skipped: a component disabled in the meantime can then be
        // queued again by its next enable.
        c->inStartList_ = false;
        if (c->notifiedEnabled_ && !c->started_ && !c->destroyed_) {
            c->started_ = true;
            syncUpdatable(*c);
            c->start();
        }
    }
}

void Engine::runUpdates() {
    // Components added during this pass are appended and wait for the next frame.
    // An update may stop or start a later component: the bits are read afresh at every step.
    const std::size_t n = updatables_.size();
    for (std::size_t i = 0; i < n;) {
        // The shift drops slots already passed. With bits 5 and 9 set, the first step jumps from 0
        // to 5, and from 6 the next jumps 3 more to 9.
        const std::uint64_t bits = liveUpdatables_[i / 64] >> (i % 64);
        if (!bits) {
            // Nothing left in this word, so go to the next one: from 70 to 128.
            i = (i / 64 + 1) * 64;
            continue;
        }
        i += static_cast<std::size_t>(std::countr_zero(bits));
        if (i >= n) break;
        updatables_[i]->update();
        ++i;
    }
}

void Engine::frame(float unscaledDelta) {
    LUDO_ASSERT(!inFrame_, "Engine::frame called from inside a frame");
    inFrame_ = true;
    ++frameCount_;
    unscaledDelta_ = unscaledDelta;
    delta_ = unscaledDelta * timeScale_;
    // With a time scale of 0.5, a frame of 0.02 adds 0.01 here and 0.02 to unscaled_. At scale 0
    // game time stands still while updates go on.
    time_ += delta_;
    unscaled_ += unscaledDelta;
    // Set before any game code runs, so routines started in this frame see its time.
    routines_.setClock(frameCount_, time_, unscaled_);
    if (!startList_.empty()) runStarts();  // most frames start nothing
    runUpdates();
    scheduler_.runDue(time_);
    routines_.tick();
    tweens_.advance(delta_);
    if (endOfFrameHasWork()) endOfFrame();
    inFrame_ = false;
}

void Engine::endOfFrame() {
    // Destroys may ask for more destroys; run until none are left.
    while (!pendingComponentDestroy_.empty() || !pendingDestroy_.empty()) {
        // Moved out, so destroys requested by callbacks go to a fresh list and are handled by the
        // next round.
        auto comps = std::move(pendingComponentDestroy_);
        pendingComponentDestroy_.clear();
        for (auto& h : comps)
            if (auto* c = h.get()) destroyComponentNow(*c);
        auto objs = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (auto& h : objs)
            if (auto* o = h.get()) destroyImmediate(*o);
    }
    if (!pendingScene_.empty()) applySceneLoad();
    if (updatableHoles_) {
        // Keeps the order of the rest, and with it the update order. The update pass is over, so
        // slots may move now.
        std::erase(updatables_, nullptr);
        // Rounds up to whole words: 64 components need 1, 65 need 2.
        liveUpdatables_.assign((updatables_.size() + 63) / 64, 0);
        for (std::size_t i = 0; i < updatables_.size(); ++i) {
            // The new slot must be stored first, as syncUpdatable finds the bit through it.
            updatables_[i]->updateSlot_ = i;
            syncUpdatable(*updatables_[i]);
        }
        updatableHoles_ = false;
    }
    graveyard_.clear();
    componentGraveyard_.clear();
}

void Engine::applySceneLoad() {
    // Emptied first, so a loadScene call from the builder or a callback is kept for the next
    // frame's end.
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    auto it = scenes_.find(name);
    if (it == scenes_.end()) {
        log("Scene not registered: " + name);
        // An unknown name leaves the current scene as it was.
        return;
    }
    std::vector<Handle<GameObject>> old;
    for (auto& r : roots_)
        if (!r->kept_) old.emplace_back(r.get());
    // Asked again, because a callback of an earlier root may have called keepAcrossLoads on this
    // one.
    for (auto& h : old)
        if (auto* o = h.get(); o && !o->kept_) destroyImmediate(*o);
    activeScene_ = name;
    SceneBuilder builder = it->second;  // the builder may register scenes
    // While this is above zero, componentAttached queues components instead of creating them.
    ++building_;
    builder(*this);
    --building_;
    // Lifecycle calls once every object of the scene exists, in the order they were added.
    while (!pendingCreate_.empty()) {
        auto list = std::move(pendingCreate_);
        pendingCreate_.clear();
        for (auto& h : list)
            if (auto* c = h.get()) create(*c);
    }
    // onCreated and onEnable have run by now, but start waits for the next frame.
    sceneListeners_.call(name);
    // Destroys asked for while the scene was set up happen now, before its first frame.
    while (!pendingDestroy_.empty()) {
        auto objs = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (auto& h : objs)
            if (auto* o = h.get()) destroyImmediate(*o);
    }
}

void Engine::shutdown() {
    pendingScene_.clear();
    pendingCreate_.clear();
    // An onDestroy may create new roots, so this repeats, at most 100 times, so that it ends even
    // if each round makes more. Kept objects go too.
    for (int guard = 0; !roots_.empty() && guard < 100; ++guard) {
        std::vector<Handle<GameObject>> all;
        for (auto& r : roots_) all.emplace_back(r.get());
        for (auto& h : all)
            if (auto* o = h.get()) destroyImmediate(*o);
    }
    pendingDestroy_.clear();
    pendingComponentDestroy_.clear();
    scheduler_.clear();
    routines_.clear();
    tweens_.clear();
    graveyard_.clear();
    componentGraveyard_.clear();
    updatables_.clear();
    liveUpdatables_.clear();
    startList_.clear();
}

}  // namespace ludo
