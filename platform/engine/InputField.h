// A text input: its text, value-changed listeners (each edit) and end-edit listeners (the user
// finished editing). setText is a program change and notifies value-changed only; type() and
// endEdit() stand for the user.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Device.h"
#include "base/Listeners.h"

namespace ludo {

class InputField : public Component {
public:
    enum class Content { Standard, Email, Password, Integer };

    const std::string& text() const { return text_; }
    void setText(std::string text) {
        if (characterLimit_ > 0 && text.size() > static_cast<std::size_t>(characterLimit_))
            text.resize(static_cast<std::size_t>(characterLimit_));
        if (text == text_) return;
        text_ = std::move(text);
        changed_.call(text_);
    }
    void setTextWithoutNotify(std::string text) { text_ = std::move(text); }
    int characterLimit() const { return characterLimit_; }
    void setCharacterLimit(int n) { characterLimit_ = n; }
    Content content() const { return content_; }
    void setContent(Content c) { content_ = c; }
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }

    int addValueChangedListener(std::function<void(const std::string&)> fn) { return changed_.add(std::move(fn)); }
    int addEndEditListener(std::function<void(const std::string&)> fn) { return endEdit_.add(std::move(fn)); }
    void removeAllListeners() {
        changed_.clear();
        endEdit_.clear();
    }

    // The user types this text (replacing the field) and, with finish, ends editing.
    bool type(std::string text, bool finish = true) {
        Device::Scope scope(device());  // a test may press on any of its devices
        if (!interactable_ || !isActiveAndEnabled()) return false;
        setText(std::move(text));
        if (finish) endEdit_.call(text_);
        return true;
    }
    void endEdit() {
        Device::Scope scope(device());
        endEdit_.call(text_);
    }

private:
    std::string text_;
    int characterLimit_ = 0;
    Content content_ = Content::Standard;
    bool interactable_ = true;
    Listeners<const std::string&> changed_;
    Listeners<const std::string&> endEdit_;
};

}  // namespace ludo
