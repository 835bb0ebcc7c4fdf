// An on/off switch. Setting the value runs the value-changed listeners when it changes;
// press() is a user's tap (only when interactable and active-and-enabled).
#pragma once

#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Device.h"
#include "base/Listeners.h"

namespace ludo {

class Toggle : public Component {
public:
    bool isOn() const { return on_; }
    void setIsOn(bool on) {
        if (on == on_) return;
        on_ = on;
        changed_.call(on_);
    }
    void setIsOnWithoutNotify(bool on) { on_ = on; }
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }

    int addValueChangedListener(std::function<void(bool)> fn) { return changed_.add(std::move(fn)); }
    void removeValueChangedListener(int id) { changed_.remove(id); }
    void removeAllValueChangedListeners() { changed_.clear(); }

    bool press() {
        Device::Scope scope(device());  // a test may press on any of its devices
        if (!interactable_ || !isActiveAndEnabled()) return false;
        setIsOn(!on_);
        return true;
    }

private:
    bool on_ = false;
    bool interactable_ = true;
    Listeners<bool> changed_;
};

}  // namespace ludo
