// An interface held with the life of the component that implements it: a port that a lower
// folder calls and a higher folder's component fills, or the rules controller the shared record
// points at. It reads as empty once that component is destroyed, like a Handle.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

template <class Port>
class PortRef {
public:
    template <class T>
    void set(T* implementation) {
        owner_ = Handle<Component>(static_cast<Component*>(implementation));
        port_ = implementation;
    }
    void reset() {
        owner_.reset();
        port_ = nullptr;
    }
    Port* get() const { return owner_ ? port_ : nullptr; }
    Port* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    Handle<Component> owner_;
    Port* port_ = nullptr;
};

}  // namespace ludo
