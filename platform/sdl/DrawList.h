// One frame's drawing, recorded before it reaches the renderer: the clear colour and the letterbox
// background, then every textured triangle batch in order. Comparing it with the frame on screen
// tells whether anything visible changed (a moved, faded or retinted object, other text, another
// picture, a caret blink), so an idle window need not redraw. Textures compare by handle: a
// texture on screen stays alive until the next frame is recorded, so a handle never stands for
// two contents between two comparisons (pictures remade under one name bump `textureEpoch`).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sdl/SdlHandles.h"

namespace ludo::sdl {

class DrawList {
public:
    void begin(int outputWidth, int outputHeight, SDL_Color background, SDL_FRect backgroundArea);
    void setEpoch(std::uint64_t textureEpoch) { epoch_ = textureEpoch; }
    void geometry(SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                  int indexCount);

    // Clears the output and draws what was recorded; does not present.
    void submit(SDL_Renderer* renderer) const;

    // True when this frame would look the same as `shown`: the same textures in the same
    // order, every corner within a third of a pixel and every colour within 2 of 255 of it.
    // Compared with the frame on screen (not the previous one), so slow drifts add up and are
    // drawn once they become visible.
    bool looksLike(const DrawList& shown) const;

private:
    struct Batch {
        SDL_Texture* texture;
        int firstVertex, vertexCount, firstIndex, indexCount;
    };
    int width_ = 0, height_ = 0;
    SDL_Color background_{};
    SDL_FRect area_{};
    std::uint64_t epoch_ = 0;
    std::vector<Batch> batches_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace ludo::sdl
