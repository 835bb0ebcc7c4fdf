// One frame's drawing, recorded before it reaches the renderer: the clear colour and the letterbox
// background, then every textured triangle batch in order. Comparing it with the frame on screen
// tells whether anything visible changed (a moved, faded or retinted object, other text, another
// picture, a caret blink) and where, so an idle window need not redraw and a busy one redraws
// only the parts that changed. Textures compare by handle: a texture on screen stays alive until
// the next frame is recorded, so a handle never stands for two contents between two comparisons
// (pictures remade under one name bump `textureEpoch`).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sdl/SdlHandles.h"

namespace ludo::sdl {

// How a frame differs from the one on screen.
struct FrameChange {
    bool visible = false;  // it would look different
    bool whole = false;    // ... everywhere (another size, background or texture set): draw it all
    // Something appeared, went, or moved or changed colour by more than a slow drift would in a
    // tenth of a second; a change that is only a drift may wait a moment to be drawn.
    bool sudden = false;
    std::vector<SDL_Rect> areas;  // output pixels that differ (when not whole), a few rectangles
};

class DrawList {
public:
    void begin(int outputWidth, int outputHeight, SDL_Color background, SDL_FRect backgroundArea);
    void setEpoch(std::uint64_t textureEpoch) { epoch_ = textureEpoch; }
    void geometry(SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                  int indexCount);

    // Clears the output and draws what was recorded; does not present.
    void submit(SDL_Renderer* renderer) const;
    // Draws again only these areas of the output (clearing each first, then every batch that
    // reaches into it, clipped to it); the rest of the output is left as it is.
    void submit(SDL_Renderer* renderer, const std::vector<SDL_Rect>& areas) const;

    // Compared with the frame on screen (not the previous one), so slow drifts add up and are
    // drawn once they become visible: alike means the same textures in the same order, every
    // corner within a third of a pixel and every colour within 2 of 255.
    FrameChange changeFrom(const DrawList& shown) const;
    // The frame to draw in the changed areas (from changeFrom(shown)) over `shown`: this frame
    // where it differs, `shown` where it only looks alike. Once drawn, the output shows exactly
    // it, so it is the record of the screen to compare the next frame with.
    DrawList drawnOver(const DrawList& shown, const FrameChange& change) const;

private:
    struct Batch {
        SDL_Texture* texture;
        int firstVertex, vertexCount, firstIndex, indexCount;
        SDL_Rect bounds;  // output pixels it may touch
    };
    // Pairs of batches of this frame and `shown` that stand for the same thing: the common
    // beginning and end of both lists; what lies between appeared or went.
    struct Matching {
        std::size_t prefix = 0, suffix = 0;
    };
    bool sameShape(const Batch& a, const DrawList& other, const Batch& b) const;
    bool alike(const Batch& a, const DrawList& other, const Batch& b, bool* sudden) const;
    Matching match(const DrawList& shown) const;
    void append(const DrawList& from, const Batch& b);

    int width_ = 0, height_ = 0;
    SDL_Color background_{};
    SDL_FRect area_{};
    std::uint64_t epoch_ = 0;
    std::vector<Batch> batches_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace ludo::sdl
