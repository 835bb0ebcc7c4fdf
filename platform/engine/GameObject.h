// A named scene object: own and effective active flags, a parent and ordered children (drawn in
// order, so "draw on top" is setAsLastSibling), a transform and components. Objects are created
// and destroyed through the Engine, which owns every root; an object owns its children.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"

namespace ludo {

class Device;
class Engine;

class GameObject : public Tracked {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject();

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    Engine& engine() const { return *engine_; }
    Device& device() const;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);
    // Destroy was asked for and takes effect at the end of the frame.
    bool isDestroying() const { return destroying_; }
    bool kept() const { return kept_; }

    GameObject* parent() const { return parent_; }
    // Appends this object as the last child of newParent (nullptr: a root).
    void setParent(GameObject* newParent);
    std::size_t childCount() const { return children_.size(); }
    GameObject* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    std::vector<GameObject*> children() const;
    // A descendant by path of names, "Avatar/FriendAvatar"; inactive ones are found too.
    GameObject* findChild(std::string_view path) const;
    GameObject& createChild(std::string name);

    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling();   // draws on top of its siblings
    void setAsFirstSibling();

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from ludo::Component");
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned), overridesUpdate<T>());
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
        return out;
    }
    // This object first, then descendants depth first.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collect<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    std::size_t componentCount() const { return components_.size(); }
    Component* component(std::size_t i) const { return i < components_.size() ? components_[i].get() : nullptr; }

    // Deferred destruction (end of frame) of this object and its children.
    void destroy();
    Handle<GameObject> handle() { return Handle<GameObject>(this); }

private:
    friend class Engine;
    template <class T>
    void collect(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto* t : getComponents<T>()) out.push_back(t);
        for (auto& ch : children_) ch->collect<T>(out, includeInactive);
    }
    void attach(std::unique_ptr<Component> c, bool updatable);

    Engine* engine_;
    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroying_ = false;
    bool destroyStarted_ = false;
    bool kept_ = false;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_;
};

// Shows or hides an object that a layout may leave out or a scene change may have taken.
inline void setShown(const Handle<GameObject>& object, bool shown) {
    if (object) object->setActive(shown);
}

}  // namespace ludo
