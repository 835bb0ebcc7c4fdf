// Recording, comparing and replaying one frame's drawing, whole or in parts.
#include "platform/sdl/DrawList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ludo::sdl {
namespace {

// Records a frame as batches that point into shared vertex and index arrays, then finds what
// differs from the frame on screen and replays it whole or by area. A frame goes through begin,
// the texture epoch, then geometry in drawing order. changeFrom pairs its batches with those on
// screen and gathers the bounds of the ones that differ. The area form of submit repaints those
// places, and drawnOver builds the record of what the screen then holds, which the next frame is
// compared with.
constexpr float kPixel = 1.0f / 3;   // corners this close land on the same pixels, near enough
constexpr int kColourStep = 2;       // of 255: below what anyone sees
// Texture coordinates run from 0 to 1 across a texture, so on one 1000 texels wide this is a tenth
// of a texel.
constexpr float kTexel = 1e-4f;
// A slow drift (a timer ring running down, a sparkle fading) moves less than this between two
// drawings a tenth of a second apart; anything more is drawn at once.
constexpr float kDriftPixels = 2;
// A channel going from 200 to 190 is a drift; from 200 to 180 is sudden.
constexpr int kDriftColour = 16;
constexpr float kDriftTexel = 0.05f;
// Changed areas are kept as a few rectangles; once they cover most of the output, drawing it all
// costs about the same and is simpler.
constexpr std::size_t kMostAreas = 4;
constexpr double kWholeShare = 0.6;

bool near(float a, float b, float by) { return std::fabs(a - b) <= by; }
bool near(Uint8 a, Uint8 b, int by) { return std::abs(int(a) - int(b)) <= by; }

bool looksAlike(const SDL_Vertex& a, const SDL_Vertex& b, float pixel, float texel, int colour) {
    return near(a.position.x, b.position.x, pixel) && near(a.position.y, b.position.y, pixel) &&
           near(a.tex_coord.x, b.tex_coord.x, texel) && near(a.tex_coord.y, b.tex_coord.y, texel) &&
           near(a.color.r, b.color.r, colour) && near(a.color.g, b.color.g, colour) &&
           near(a.color.b, b.color.b, colour) && near(a.color.a, b.color.a, colour);
}

long long areaOf(const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; }

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

// Adds a rectangle to a short list: overlapping ones join, and past a few the two whose union
// wastes the least join too.
void addArea(std::vector<SDL_Rect>& areas, SDL_Rect r) {
    // Batches wholly outside the output have empty bounds and add nothing.
    if (r.w <= 0 || r.h <= 0) return;
    // Each join makes r larger, so it may now reach a rectangle already passed; the search starts
    // over until a full pass joins nothing. This keeps the listed areas free of overlap.
    for (bool joined = true; joined;) {
        joined = false;
        for (auto it = areas.begin(); it != areas.end(); ++it) {
            if (SDL_HasIntersection(&*it, &r)) {
                r = unite(*it, r);
                areas.erase(it);
                joined = true;
                break;
            }
        }
    }
    areas.push_back(r);
    while (areas.size() > kMostAreas) {
        std::size_t bi = 0, bj = 1;
        // Listed areas do not overlap, so waste is never negative and -1 can mean that no pair was
        // tried yet.
        long long best = -1;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            for (std::size_t j = i + 1; j < areas.size(); ++j) {
                // Pixels the union would cover that neither area needs: two 10x10 squares with a
                // gap of 10 between them unite to 30x10, wasting 100.
                const long long waste = areaOf(unite(areas[i], areas[j])) - areaOf(areas[i]) - areaOf(areas[j]);
                if (best < 0 || waste < best) best = waste, bi = i, bj = j;
            }
        }
        const SDL_Rect u = unite(areas[bi], areas[bj]);
        // bj is greater than bi, so erasing it first leaves bi pointing at the same element.
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bj));
        areas[bi] = u;
        // The union may now overlap another one.
        const SDL_Rect again = areas[bi];
        // Taken out and added afresh so that overlaps are joined again. From five areas this
        // leaves three, so the nested call ends with at most four and does not merge by waste
        // itself.
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bi));
        addArea(areas, again);
    }
}

}  // namespace

// Starts a new recording and empties the arrays while keeping their capacity. The epoch goes back
// to 0, so setEpoch has to come after this call.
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
    // The bounds below start from vertices[0], so at least one vertex is needed.
    if (vertexCount <= 0 || indexCount <= 0) return;
    float x0 = vertices[0].position.x, x1 = x0, y0 = vertices[0].position.y, y1 = y0;
    for (int i = 1; i < vertexCount; ++i) {
        x0 = std::min(x0, vertices[i].position.x), x1 = std::max(x1, vertices[i].position.x);
        y0 = std::min(y0, vertices[i].position.y), y1 = std::max(y1, vertices[i].position.y);
    }
    // A pixel of margin: filtering and rounding may touch the pixel next to an edge.
    SDL_Rect bounds{static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1, 0, 0};
    // Corners from x 10.2 to 20.5 give a left edge of 9 and a width of 22 - 9 = 13, which covers
    // pixels 9 to 21.
    bounds.w = static_cast<int>(std::ceil(x1)) + 1 - bounds.x;
    bounds.h = static_cast<int>(std::ceil(y1)) + 1 - bounds.y;
    const SDL_Rect output{0, 0, width_, height_};
    if (!SDL_IntersectRect(&bounds, &output, &bounds)) bounds = SDL_Rect{0, 0, 0, 0};
    // The offsets are the array sizes before this batch's data goes in, so the batch is recorded
    // first. Indices stay relative to the batch's own first vertex: a second batch after one of
    // four vertices has firstVertex 4, yet its indices still count from 0.
    batches_.push_back(Batch{texture, static_cast<int>(vertices_.size()), vertexCount,
                             static_cast<int>(indices_.size()), indexCount, bounds});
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

void DrawList::submit(SDL_Renderer* renderer, const std::vector<SDL_Rect>& areas) const {
    for (const SDL_Rect& a : areas) {
        SDL_RenderSetClipRect(renderer, &a);
        // Clearing ignores the clip rectangle; filling does not.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderFillRect(renderer, &a);
        SDL_SetRenderDrawColor(renderer, background_.r, background_.g, background_.b, 255);
        SDL_RenderFillRectF(renderer, &area_);
        for (const auto& b : batches_) {
            // Skipping keeps the recorded order of the batches that remain, which blending depends
            // on.
            if (!SDL_HasIntersection(&b.bounds, &a)) continue;
            SDL_RenderGeometry(renderer, b.texture, vertices_.data() + b.firstVertex, b.vertexCount,
                               indices_.data() + b.firstIndex, b.indexCount);
        }
    }
    // Without this, later drawing would stay clipped to the last area.
    SDL_RenderSetClipRect(renderer, nullptr);
}

// Compares what a batch is, not where it lies: corner positions and colours are left to alike. The
// counts are checked first, so std::equal stays inside the other index array and alike can walk
// both vertex runs together.
bool DrawList::sameShape(const Batch& a, const DrawList& other, const Batch& b) const {
    return a.texture == b.texture && a.vertexCount == b.vertexCount && a.indexCount == b.indexCount &&
           std::equal(indices_.begin() + a.firstIndex, indices_.begin() + a.firstIndex + a.indexCount,
                      other.indices_.begin() + b.firstIndex);
}

// Needs batches that passed sameShape. With a null sudden it stops at the first visible
// difference; otherwise it reads on after a small one in search of a large one. A corner moved by
// 1 pixel is different but not sudden, one moved by 3 is both. The flag is never reset here, so it
// adds up over several calls.
bool DrawList::alike(const Batch& a, const DrawList& other, const Batch& b, bool* sudden) const {
    const SDL_Vertex* va = vertices_.data() + a.firstVertex;
    const SDL_Vertex* vb = other.vertices_.data() + b.firstVertex;
    bool same = true;
    for (int i = 0; i < a.vertexCount; ++i) {
        if (looksAlike(va[i], vb[i], kPixel, kTexel, kColourStep)) continue;
        same = false;
        if (!sudden) return false;
        if (!looksAlike(va[i], vb[i], kDriftPixels, kDriftTexel, kDriftColour)) {
            *sudden = true;
            return false;
        }
    }
    return same;
}

DrawList::Matching DrawList::match(const DrawList& shown) const {
    Matching m;
    const std::size_t n = batches_.size(), sn = shown.batches_.size();
    while (m.prefix < n && m.prefix < sn && sameShape(batches_[m.prefix], shown, shown.batches_[m.prefix])) ++m.prefix;
    // The suffix may not reach into the prefix, or a batch would be paired twice. For A B C
    // against A X B C the prefix is 1 and the suffix 2, leaving X as the one that went.
    while (m.prefix + m.suffix < n && m.prefix + m.suffix < sn &&
           sameShape(batches_[n - 1 - m.suffix], shown, shown.batches_[sn - 1 - m.suffix]))
        ++m.suffix;
    return m;
}

FrameChange DrawList::changeFrom(const DrawList& o) const {
    FrameChange c;
    if (width_ != o.width_ || height_ != o.height_ || epoch_ != o.epoch_ ||
        std::memcmp(&background_, &o.background_, sizeof background_) != 0 ||
        std::memcmp(&area_, &o.area_, sizeof area_) != 0) {
        c.visible = c.whole = c.sudden = true;
        return c;
    }
    const Matching m = match(o);
    const std::size_t n = batches_.size(), sn = o.batches_.size();
    auto pair = [&](const Batch& a, const Batch& b) {
        if (alike(a, o, b, &c.sudden)) return;
        c.visible = true;
        // Both places need painting: the new one to show the batch, the old one to uncover what
        // was behind it.
        addArea(c.areas, a.bounds);
        addArea(c.areas, b.bounds);
    };
    for (std::size_t i = 0; i < m.prefix; ++i) pair(batches_[i], o.batches_[i]);
    for (std::size_t k = 0; k < m.suffix; ++k) pair(batches_[n - 1 - k], o.batches_[sn - 1 - k]);
    // What lies between appeared or went.
    for (std::size_t i = m.prefix; i + m.suffix < n; ++i) addArea(c.areas, batches_[i].bounds), c.visible = c.sudden = true;
    for (std::size_t i = m.prefix; i + m.suffix < sn; ++i) addArea(c.areas, o.batches_[i].bounds), c.visible = c.sudden = true;
    long long covered = 0;
    // The areas do not overlap, so their sum counts no pixel twice.
    for (const SDL_Rect& a : c.areas) covered += areaOf(a);
    if (c.visible && static_cast<double>(covered) > kWholeShare * width_ * height_) {
        c.whole = true;
        c.areas.clear();
    }
    return c;
}

// Copies a batch with its data and gives it offsets into this list. The source must be another
// list, since a vector cannot insert a range of its own elements.
void DrawList::append(const DrawList& from, const Batch& b) {
    batches_.push_back(Batch{b.texture, static_cast<int>(vertices_.size()), b.vertexCount,
                             static_cast<int>(indices_.size()), b.indexCount, b.bounds});
    vertices_.insert(vertices_.end(), from.vertices_.begin() + b.firstVertex,
                     from.vertices_.begin() + b.firstVertex + b.vertexCount);
    indices_.insert(indices_.end(), from.indices_.begin() + b.firstIndex,
                    from.indices_.begin() + b.firstIndex + b.indexCount);
}

DrawList DrawList::drawnOver(const DrawList& shown, const FrameChange& change) const {
    if (change.whole) return *this;
    DrawList out;
    out.begin(width_, height_, background_, area_);
    // begin has just set the epoch to 0; left so, the next comparison could report a whole change
    // for nothing.
    out.epoch_ = epoch_;
    const Matching m = match(shown);
    const std::size_t n = batches_.size(), sn = shown.batches_.size();
    // A batch that only looks alike stays as it was drawn, also where a changed area draws it
    // again: the output then shows exactly this record.
    auto keep = [&](const Batch& a, const Batch& b) {
        // Keeping the shown batch is what lets drifts add up: at 0.2 pixels a frame the first step
        // is kept back, and the second, now 0.4 from the screen, is drawn.
        if (alike(a, shown, b, nullptr)) out.append(shown, b);
        else out.append(*this, a);
    };
    for (std::size_t i = 0; i < m.prefix; ++i) keep(batches_[i], shown.batches_[i]);
    for (std::size_t i = m.prefix; i + m.suffix < n; ++i) out.append(*this, batches_[i]);
    // The suffix is counted from the end, so k runs down to append in drawing order: with five
    // batches and a suffix of 2, index 3 comes before 4.
    for (std::size_t k = m.suffix; k-- > 0;) keep(batches_[n - 1 - k], shown.batches_[sn - 1 - k]);
    return out;
}

}  // namespace ludo::sdl
