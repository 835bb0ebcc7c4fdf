// A pressable button: an interactable flag and click listeners. click() is a press: it runs the
// listeners only when the button is interactable and active-and-enabled, and says whether it did.
#pragma once

#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Device.h"
#include "base/Listeners.h"

namespace ludo {

class Button : public Component {
public:
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }

    int addClickListener(std::function<void()> fn) { return clicks_.add(std::move(fn)); }
    void removeClickListener(int id) { clicks_.remove(id); }
    void removeAllClickListeners() { clicks_.clear(); }
    std::size_t clickListenerCount() const { return clicks_.size(); }

    bool click() {
        Device::Scope scope(device());  // a test may press on any of its devices
        if (!interactable_ || !isActiveAndEnabled()) return false;
        clicks_.call();
        return true;
    }

private:
    bool interactable_ = true;
    Listeners<> clicks_;
};

}  // namespace ludo
