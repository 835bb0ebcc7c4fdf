// A text label: the string shown and its colour.
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Transform.h"

namespace ludo {

enum class TextAlign { Left, Center, Right };

class Text : public Component {
public:
    Text() = default;
    explicit Text(std::string text) : text_(std::move(text)) {}

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    const Color& color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    int fontSize() const { return fontSize_; }
    void setFontSize(int size) { fontSize_ = size; }
    TextAlign align() const { return align_; }
    void setAlign(TextAlign a) { align_ = a; }
    // A single-line text (a name) shrinks to fit its box and is never broken over lines.
    bool singleLine() const { return singleLine_; }
    void setSingleLine(bool on) { singleLine_ = on; }

private:
    std::string text_;
    Color color_{0, 0, 0, 1};
    int fontSize_ = 32;
    TextAlign align_ = TextAlign::Center;
    bool singleLine_ = false;
};

}  // namespace ludo
