// Scene object hierarchy, sibling order and child lookup.
#include "platform/engine/GameObject.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace ludo {

// Stores the engine as a pointer, so the Engine has to outlive this object.
GameObject::GameObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

GameObject::~GameObject() {
    // Handles must read empty before the children and components are torn down; the Tracked
    // destructor would mark this object dead only after them.
    markDead();
    for (auto& c : components_) c->markDead();
}

Device& GameObject::device() const { return engine_->device(); }

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    engine_->propagateActive(*this);
}

void GameObject::setParent(GameObject* newParent) { engine_->reparent(*this, newParent); }

std::vector<GameObject*> GameObject::children() const {
    std::vector<GameObject*> out;
    out.reserve(children_.size());
    for (auto& c : children_) out.push_back(c.get());
    return out;
}

GameObject* GameObject::findChild(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty() && at) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        // The first live match in sibling order is taken without backtracking: for "A/B", a second
        // child named "A" is not tried when the first lacks "B".
        const GameObject* next = nullptr;
        for (auto& c : at->children_)
            if (!c->destroying_ && c->name_ == part) {
                next = c.get();
                break;
            }
        at = next;
    }
    // An empty path, or one of slashes alone, leaves at on this object and so gives nullptr, not
    // the object itself.
    return at == this ? nullptr : const_cast<GameObject*>(at);
}

GameObject& GameObject::createChild(std::string name) { return engine_->createObject(std::move(name), this); }

int GameObject::siblingIndex() const {
    auto& list = engine_->siblings(const_cast<GameObject&>(*this));
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::setSiblingIndex(int index) {
    auto& list = engine_->siblings(*this);
    auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
    if (it == list.end()) return;
    // Holds ownership while the object is out of the list; erasing the slot without this move
    // would delete the object.
    auto self = std::move(*it);
    list.erase(it);
    // Clamped after the erase, so the size is the last valid slot: with four siblings,
    // setAsLastSibling passes 4, three remain, and 3 appends.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, std::move(self));
}

void GameObject::setAsLastSibling() { setSiblingIndex(static_cast<int>(engine_->siblings(*this).size())); }
void GameObject::setAsFirstSibling() { setSiblingIndex(0); }

void GameObject::destroy() { engine_->destroy(*this); }

void GameObject::attach(std::unique_ptr<Component> c, bool updatable) {
    // The owner is set before the engine is told of the component.
    c->object_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    engine_->componentAttached(ref, updatable);
}

}  // namespace ludo
