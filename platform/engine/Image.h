// A picture on screen: its name (asset catalogue or the engine's PictureStore), a tint colour and
// a fill amount (1 whole, 0 nothing; radial fill for timer rings). Whether it is drawn is the
// component's enabled flag. Whoever takes its look from an image's colour is told when the colour
// is set, rather than comparing it on every frame.
#pragma once

#include <memory>
#include <string>

#include "base/Listeners.h"

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace ludo {

class Image : public Component {
public:
    Image() = default;
    explicit Image(std::string picture) : picture_(std::move(picture)) {}

    const std::string& picture() const { return picture_; }
    void setPicture(std::string name) { picture_ = std::move(name); }
    const Color& color() const { return color_; }
    void setColor(Color c) {
        color_ = c;
        if (colourListeners_) colourListeners_->call(color_);
    }
    // Called with the colour each time it is set; remove by the id. Most images have none, so
    // the list is made on the first.
    int addColourListener(std::function<void(const Color&)> fn) {
        if (!colourListeners_) colourListeners_ = std::make_unique<Listeners<const Color&>>();
        return colourListeners_->add(std::move(fn));
    }
    void removeColourListener(int id) {
        if (colourListeners_) colourListeners_->remove(id);
    }
    float fillAmount() const { return fill_; }
    void setFillAmount(float f) { fill_ = f < 0 ? 0 : (f > 1 ? 1 : f); }

private:
    std::string picture_;
    Color color_;
    std::unique_ptr<Listeners<const Color&>> colourListeners_;
    float fill_ = 1;
};

}  // namespace ludo
