// Draws an engine's scene with an SDL renderer: the 720 x 1280 logical space letterboxed into the
// output, every effective-active object in drawing order, its Images (picture tinted by colour,
// group alpha, fill amount: radial for rings and timers, horizontal otherwise) and Texts (wrapped
// to their box, shrunk to fit, aligned), the text of input fields with a caret in the one
// being edited, and the keyboard focus ring on top. Geometry goes through SDL_RenderGeometry, so rotation and scale of whole
// subtrees come out right.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/SceneGeometry.h"
#include "platform/engine/Transform.h"
#include "platform/sdl/DrawList.h"
#include "platform/sdl/SdlHandles.h"

namespace ludo {
class Engine;
class Image;
class InputField;
class Text;
}  // namespace ludo

namespace ludo::sdl {

// The window draws with the engine's own screen geometry.
using namespace ludo::screen;

class AssetCatalogue;
class TextRenderer;

// One text as the last frame drew it: the box it was given and the rectangle it took, both in
// its object's own frame (sizedX/Y: whether the box has that side of its own, or follows the
// text), and where it landed on the output, in pixels.
struct DrawnText {
    const GameObject* object = nullptr;
    LocalRect box;
    LocalRect drawn;
    bool sizedX = false, sizedY = false;
    Vec2 outputMin, outputMax;
    int pixelSize = 0;  // the font size it was drawn at, in output pixels
    bool fits = true;   // false: even the fit rule's smallest size did not fit, so it was squeezed
};

class SceneRenderer {
public:
    SceneRenderer(SDL_Renderer* renderer, AssetCatalogue& pictures, TextRenderer& text);

    // Records the scene as it would be drawn now and says how that would differ from the frame
    // last submitted (what the window shows), so an unchanged frame need not be drawn and a
    // changed one only where it changed.
    const FrameChange& prepare(Engine& engine, int outputWidth, int outputHeight);
    // Clears the output and draws the frame last prepared, which is then the one shown; does
    // not present.
    void submit();
    // Draws the frame last prepared only where it differs from the one shown; the output must
    // still hold that one (nothing else drawn into it since). Does not present.
    void submitChanges();
    // Both: clears the output and draws the scene; does not present.
    void draw(Engine& engine, int outputWidth, int outputHeight);

    // Sizes of objects left at 0: their picture's natural size, or their text's.
    ContentSize contentSize();

    void setBackground(Color c) { background_ = c; }
    // The input field being edited gets a caret (blinking on engine time).
    void setEditing(const InputField* field) { editing_ = field; }
    // The control being pressed: its own pictures are drawn darker, as a pressed button is.
    void setPressed(const GameObject* control) { pressed_ = control; }
    // The keyboard focus: a ring drawn over everything around this logical area.
    void setFocusRing(std::optional<LocalRect> area) { focusRing_ = area; }
    const std::vector<DrawnText>& drawnTexts() const { return drawnTexts_; }

private:
    void drawImage(const Image& image, const Placed& at, float shade);
    void drawText(const std::string& s, const Text* style, Color colour, const Placed& at, bool caret);
    void quad(SDL_Texture* texture, const Placed& at, const LocalRect& r, float u0, float v0, float u1, float v1,
              SDL_Color colour);
    void radial(SDL_Texture* texture, const Placed& at, float fill, SDL_Color colour);
    void drawFocusRing(const Affine& screen);
    // A font size times the engine's text scale, as every text is drawn and measured.
    int scaledSize(int fontSize) const;

    SDL_Renderer* renderer_;
    AssetCatalogue& pictures_;
    TextRenderer& text_;
    Color background_{0.11f, 0.13f, 0.2f, 1};
    const InputField* editing_ = nullptr;
    const GameObject* pressed_ = nullptr;
    std::optional<LocalRect> focusRing_;
    std::vector<DrawnText> drawnTexts_;
    float time_ = 0;
    float textScale_ = 1;
    DrawList prepared_;  // the frame prepared last
    FrameChange change_; // ... and how it differs from the one shown
    DrawList shown_;     // what the output shows
};

}  // namespace ludo::sdl
