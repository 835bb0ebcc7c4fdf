// Recording, comparing and replaying one frame's drawing.
#include "platform/sdl/DrawList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ludo::sdl {
namespace {

constexpr float kPixel = 1.0f / 3;   // corners this close land on the same pixels, near enough
constexpr int kColourStep = 2;       // of 255: below what anyone sees
constexpr float kTexel = 1e-4f;

bool near(float a, float b, float by) { return std::fabs(a - b) <= by; }
bool near(Uint8 a, Uint8 b) { return std::abs(int(a) - int(b)) <= kColourStep; }

bool looksAlike(const SDL_Vertex& a, const SDL_Vertex& b) {
    return near(a.position.x, b.position.x, kPixel) && near(a.position.y, b.position.y, kPixel) &&
           near(a.tex_coord.x, b.tex_coord.x, kTexel) && near(a.tex_coord.y, b.tex_coord.y, kTexel) &&
           near(a.color.r, b.color.r) && near(a.color.g, b.color.g) && near(a.color.b, b.color.b) &&
           near(a.color.a, b.color.a);
}

}  // namespace

void DrawList::begin(int outputWidth, int outputHeight, SDL_Color background, SDL_FRect backgroundArea) {
    width_ = outputWidth;
    height_ = outputHeight;
    background_ = background;
    area_ = backgroundArea;
    epoch_ = 0;
    batches_.clear();
    vertices_.clear();
    indices_.clear();
}

void DrawList::geometry(SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                        int indexCount) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    batches_.push_back(Batch{texture, static_cast<int>(vertices_.size()), vertexCount,
                             static_cast<int>(indices_.size()), indexCount});
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    indices_.insert(indices_.end(), indices, indices + indexCount);
}

void DrawList::submit(SDL_Renderer* renderer) const {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, background_.r, background_.g, background_.b, 255);
    SDL_RenderFillRectF(renderer, &area_);
    for (const auto& b : batches_) {
        SDL_RenderGeometry(renderer, b.texture, vertices_.data() + b.firstVertex, b.vertexCount,
                           indices_.data() + b.firstIndex, b.indexCount);
    }
}

bool DrawList::looksLike(const DrawList& o) const {
    if (width_ != o.width_ || height_ != o.height_ || epoch_ != o.epoch_ ||
        std::memcmp(&background_, &o.background_, sizeof background_) != 0 ||
        std::memcmp(&area_, &o.area_, sizeof area_) != 0 || batches_.size() != o.batches_.size() ||
        vertices_.size() != o.vertices_.size() || indices_ != o.indices_) {
        return false;
    }
    for (std::size_t i = 0; i < batches_.size(); ++i) {
        const Batch &a = batches_[i], &b = o.batches_[i];
        if (a.texture != b.texture || a.vertexCount != b.vertexCount || a.indexCount != b.indexCount) return false;
    }
    return std::equal(vertices_.begin(), vertices_.end(), o.vertices_.begin(), looksAlike);
}

}  // namespace ludo::sdl
