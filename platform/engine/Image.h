// A picture on screen: its name (asset catalogue or the engine's PictureStore), a tint colour and
// a fill amount (1 whole, 0 nothing; radial fill for timer rings). Whether it is drawn is the
// component's enabled flag.
#pragma once

#include <string>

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
    void setColor(Color c) { color_ = c; }
    float fillAmount() const { return fill_; }
    void setFillAmount(float f) { fill_ = f < 0 ? 0 : (f > 1 ? 1 : f); }

private:
    std::string picture_;
    Color color_;
    float fill_ = 1;
};

}  // namespace ludo
