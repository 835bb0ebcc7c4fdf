// Weak handles to scene objects and components. Every tracked thing owns a small shared block
// that says whether it is still alive; a handle keeps the block and a typed pointer and reads as
// empty once the thing is destroyed. Anything that outlives a frame (shared state, a callback
// waiting for an answer, a task) holds a Handle, never a raw pointer.
#pragma once

#include <memory>
#include <type_traits>

#include "base/Assert.h"

namespace ludo {

namespace detail {
struct LifeBlock {
    bool alive = true;
};
}  // namespace detail

// Base of GameObject and Component: carries the life block handles share.
class Tracked {
public:
    Tracked() : life_(std::make_shared<detail::LifeBlock>()) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

    bool alive() const { return life_->alive; }
    const std::shared_ptr<detail::LifeBlock>& lifeBlock() const { return life_; }

protected:
    ~Tracked() { life_->alive = false; }
    void markDead() { life_->alive = false; }

private:
    std::shared_ptr<detail::LifeBlock> life_;
};

// T may be incomplete where a Handle<T> member is declared; it must be complete where a handle is
// made from a pointer.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* p) : ptr_(p) {
        if (p) life_ = static_cast<const Tracked*>(p)->lifeBlock();
    }
    Handle(T& r) : Handle(&r) {}
    template <class U>
        requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
    Handle(const Handle<U>& other) : ptr_(other.ptr_), life_(other.life_) {}

    T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const {
        T* p = get();
        LUDO_ASSERT(p, "dereferenced an empty handle; test it before use");
        return p;
    }
    T& operator*() const { return *operator->(); }
    void reset() {
        ptr_ = nullptr;
        life_.reset();
    }
    // Equal when both point at the same live thing or both are empty.
    template <class U>
    bool operator==(const Handle<U>& o) const {
        return static_cast<const void*>(get()) == static_cast<const void*>(o.get());
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    // A handle of a derived type when the thing is one, else empty.
    template <class U>
    Handle<U> as() const {
        return Handle<U>(dynamic_cast<U*>(get()));
    }

private:
    template <class U>
    friend class Handle;
    T* ptr_ = nullptr;
    std::shared_ptr<detail::LifeBlock> life_;
};

template <class T>
Handle(T*) -> Handle<T>;
template <class T>
Handle(T&) -> Handle<T>;

}  // namespace ludo
