// Drawing the scene tree.
#include "platform/sdl/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Text.h"
#include "platform/sdl/AssetCatalogue.h"
#include "platform/sdl/TextRenderer.h"

namespace ludo::sdl {
namespace {

SDL_Color toSdl(Color c, float alpha) {
    auto ch = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a * alpha)};
}

float pixelScale(const Affine& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

bool radialFill(const std::string& picture) {
    return picture.find("ring") != std::string::npos || picture.find("timer") != std::string::npos;
}

std::string shownText(const InputField& f) {
    if (f.content() != InputField::Content::Password) return f.text();
    // One dot per character, not per byte.
    std::string dots;
    for (unsigned char ch : f.text())
        if ((ch & 0xC0) != 0x80) dots += "\xE2\x80\xA2";
    return dots;
}

}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, AssetCatalogue& pictures, TextRenderer& text)
    : renderer_(renderer), pictures_(pictures), text_(text) {}

ContentSize SceneRenderer::contentSize() {
    return [this](const GameObject& o) -> Vec2 {
        if (auto* img = o.getComponent<Image>(); img && !img->picture().empty()) return pictures_.naturalSize(img->picture());
        if (auto* t = o.getComponent<Text>()) {
            auto [w, h] = text_.measure(t->text(), scaledSize(t->fontSize()));
            return {static_cast<float>(w), static_cast<float>(h)};
        }
        if (o.getComponent<InputField>()) return {320, 64};
        return {0, 0};
    };
}

void SceneRenderer::quad(SDL_Texture* texture, const Placed& at, const LocalRect& r, float u0, float v0, float u1,
                         float v1, SDL_Color colour) {
    const Vec2 corners[4] = {at.toScreen.apply({r.left, r.top}), at.toScreen.apply({r.left + r.width, r.top}),
                             at.toScreen.apply({r.left + r.width, r.top + r.height}),
                             at.toScreen.apply({r.left, r.top + r.height})};
    const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = SDL_Vertex{{corners[i].x, corners[i].y}, colour, uv[i]};
    if (at.toScreen.b == 0 && at.toScreen.c == 0) {
        static constexpr int indices[6] = {0, 1, 2, 0, 2, 3};
        prepared_.geometry(texture, v, 4, indices, 6);
        return;
    }
    // A turned quad goes as a grid of small cells. SDL's software renderer takes two triangles
    // for a turned copy and draws that wrongly for large pictures, and its triangle filler
    // loses precision over large triangles (a turned board showed only part of itself); small
    // cells keep both away.
    constexpr int kCells = 4;
    std::vector<SDL_Vertex> grid;
    grid.reserve((kCells + 1) * (kCells + 1));
    for (int j = 0; j <= kCells; ++j) {
        for (int i = 0; i <= kCells; ++i) {
            const float fx = static_cast<float>(i) / kCells, fy = static_cast<float>(j) / kCells;
            const Vec2 p = at.toScreen.apply({r.left + r.width * fx, r.top + r.height * fy});
            grid.push_back(SDL_Vertex{{p.x, p.y}, colour, {u0 + (u1 - u0) * fx, v0 + (v1 - v0) * fy}});
        }
    }
    std::vector<int> cells;
    cells.reserve(kCells * kCells * 6);
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) {
            const int a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
            cells.insert(cells.end(), {a, b, d, a, d, c});
        }
    }
    prepared_.geometry(texture, grid.data(), static_cast<int>(grid.size()), cells.data(), static_cast<int>(cells.size()));
}

void SceneRenderer::radial(SDL_Texture* texture, const Placed& at, float fill, SDL_Color colour) {
    // A fan from the centre, clockwise from twelve o'clock, its rim on the rectangle's edge.
    const LocalRect& r = at.rect;
    const float cx = r.left + r.width / 2, cy = r.top + r.height / 2, hw = r.width / 2, hh = r.height / 2;
    const float pi = std::numbers::pi_v<float>;
    const float end = fill * 2 * pi;
    // As many spokes whatever the fill (corners past the end fold onto it), so a ring running
    // down changes only where its vertices are, which the window draws as a slow drift.
    constexpr int kSpokes = 72;
    std::vector<float> angles;
    angles.reserve(kSpokes + 5);
    for (int k = 0; k <= kSpokes; ++k) angles.push_back(end * static_cast<float>(k) / kSpokes);
    const float corner = std::atan2(hw, hh);
    for (float c : {corner, pi - corner, pi + corner, 2 * pi - corner}) angles.push_back(std::min(c, end));
    std::sort(angles.begin(), angles.end());
    auto vertex = [&](float lx, float ly) {
        Vec2 s = at.toScreen.apply({lx, ly});
        return SDL_Vertex{{s.x, s.y}, colour, {(lx - r.left) / r.width, (ly - r.top) / r.height}};
    };
    std::vector<SDL_Vertex> v{vertex(cx, cy)};
    for (float a : angles) {
        const float dx = std::sin(a), dy = -std::cos(a);
        const float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f, std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
        v.push_back(vertex(cx + dx * t, cy + dy * t));
    }
    std::vector<int> idx;
    for (int i = 1; i + 1 < static_cast<int>(v.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
    if (!idx.empty()) prepared_.geometry(texture, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

void SceneRenderer::drawImage(const Image& image, const Placed& at, float shade) {
    if (image.picture().empty() || at.rect.width <= 0 || at.rect.height <= 0) return;
    const float fill = image.fillAmount();
    if (fill <= 0) return;
    auto entry = pictures_.get(image.picture());
    if (!entry.texture) return;
    Color tint = image.color();
    tint.r *= shade, tint.g *= shade, tint.b *= shade;
    const SDL_Color colour = toSdl(tint, at.alpha);
    if (colour.a == 0) return;
    if (fill >= 1) return quad(entry.texture, at, at.rect, 0, 0, 1, 1, colour);
    if (radialFill(image.picture())) return radial(entry.texture, at, fill, colour);
    LocalRect part = at.rect;
    part.width *= fill;
    quad(entry.texture, at, part, 0, 0, fill, 1, colour);
}

void SceneRenderer::drawText(const std::string& s, const Text* style, Color colour, const Placed& at, bool caret) {
    const int fontSize = scaledSize(style ? style->fontSize() : 32);
    const TextAlign align = style ? style->align() : TextAlign::Left;
    const float scale = pixelScale(at.toScreen);
    if (scale <= 0) return;
    const int px = std::max(1, static_cast<int>(std::lround(fontSize * scale)));
    const SDL_Color c = toSdl(colour, at.alpha);
    std::string shown = caret ? s + "|" : s;
    // A label sized "as its content" was measured at the logical size; hinting at the window's
    // size can make it a pixel or two wider, which must not wrap or shrink it: no box then.
    const Vec2 size = at.object->transform().size;
    const int boxW = size.x > 0 ? static_cast<int>(std::ceil(at.rect.width * scale)) : 0;
    const int boxH = size.y > 0 ? static_cast<int>(std::ceil(at.rect.height * scale)) : 0;
    FittedText fit;
    auto drawn = text_.fitted(shown, px, boxW, boxH, align, style && style->singleLine(), &fit);
    if (!drawn || c.a == 0) return;
    float w = drawn->width / scale, h = drawn->height / scale;
    // Past the smallest size the rule allows, squeeze rather than spill over the box's edges.
    float k = 1;
    if (boxW > 0 && drawn->width > boxW) k = std::min(k, static_cast<float>(boxW) / drawn->width);
    if (boxH > 0 && drawn->height > boxH) k = std::min(k, static_cast<float>(boxH) / drawn->height);
    w *= k;
    h *= k;
    LocalRect r;
    r.width = w;
    r.height = h;
    r.top = at.rect.top + (at.rect.height - h) / 2;
    switch (align) {
        case TextAlign::Left: r.left = at.rect.left; break;
        case TextAlign::Right: r.left = at.rect.left + at.rect.width - w; break;
        default: r.left = at.rect.left + (at.rect.width - w) / 2; break;
    }
    // An upright, unsqueezed string lands on whole pixels, one texel per pixel: the glyphs come
    // out as the font drew them.
    const Affine& m = at.toScreen;
    if (k == 1 && m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
        const float x = std::round(m.a * r.left + m.tx), y = std::round(m.d * r.top + m.ty);
        r.left = (x - m.tx) / m.a;
        r.top = (y - m.ty) / m.d;
        r.width = drawn->width / m.a;
        r.height = drawn->height / m.d;
    }
    quad(drawn->texture, at, r, 0, 0, 1, 1, c);
    const int drawnSize = fit.pixelSize > 0 ? fit.pixelSize : px;
    DrawnText record{at.object, at.rect, r, size.x > 0, size.y > 0, {}, {}, static_cast<int>(std::lround(drawnSize * k)), fit.fits};
    const Vec2 corners[4] = {at.toScreen.apply({r.left, r.top}), at.toScreen.apply({r.left + r.width, r.top}),
                             at.toScreen.apply({r.left, r.top + r.height}), at.toScreen.apply({r.left + r.width, r.top + r.height})};
    record.outputMin = record.outputMax = corners[0];
    for (const Vec2& v : corners) {
        record.outputMin = {std::min(record.outputMin.x, v.x), std::min(record.outputMin.y, v.y)};
        record.outputMax = {std::max(record.outputMax.x, v.x), std::max(record.outputMax.y, v.y)};
    }
    drawnTexts_.push_back(record);
}

int SceneRenderer::scaledSize(int fontSize) const {
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * textScale_)));
}

void SceneRenderer::draw(Engine& engine, int outputWidth, int outputHeight) {
    prepare(engine, outputWidth, outputHeight);
    submit();
}

void SceneRenderer::submit() {
    prepared_.submit(renderer_);
    // Kept as what is on screen; its textures stay alive, since a frame that looks like it
    // uses the very same ones.
    std::swap(prepared_, shown_);
    change_ = FrameChange{};
}

void SceneRenderer::submitChanges() {
    if (change_.whole) return submit();
    if (!change_.visible) return;
    DrawList drawn = prepared_.drawnOver(shown_, change_);
    drawn.submit(renderer_, change_.areas);
    shown_ = std::move(drawn);
    change_ = FrameChange{};
}

const FrameChange& SceneRenderer::prepare(Engine& engine, int outputWidth, int outputHeight) {
    time_ = engine.unscaledTime();
    textScale_ = engine.textScale();
    drawnTexts_.clear();
    const Affine screen = letterbox(outputWidth, outputHeight);
    const Vec2 tl = screen.apply({0, 0}), br = screen.apply({kLogicalWidth, kLogicalHeight});
    prepared_.begin(outputWidth, outputHeight, toSdl(background_, 1), SDL_FRect{tl.x, tl.y, br.x - tl.x, br.y - tl.y});
    const ContentSize content = contentSize();
    walk(engine.roots(), screen, content, [&](const Placed& at) {
        if (at.alpha <= 0.001f) return false;
        GameObject& o = *at.object;
        const float shade = &o == pressed_ ? 0.78f : 1.0f;
        for (auto* img : o.getComponents<Image>())
            if (img->enabled()) drawImage(*img, at, shade);
        auto* field = o.getComponent<InputField>();
        for (auto* t : o.getComponents<Text>())
            if (t->enabled() && !(field && !field->text().empty())) drawText(t->text(), t, t->color(), at, false);
        if (field && field->enabled()) {
            const bool editing = field == editing_ && std::fmod(time_, 1.0f) < 0.6f;
            const Text* style = o.getComponent<Text>();
            if (!field->text().empty() || editing) {
                Placed inner = at;
                inner.rect.left += 12;
                inner.rect.width = std::max(0.0f, inner.rect.width - 24);
                drawText(shownText(*field), style, style ? style->color() : Color{0.1f, 0.1f, 0.12f, 1}, inner, editing);
            }
        }
        return true;
    });
    drawFocusRing(screen);
    text_.endFrame();
    // Taken after the walk, which may have made pictures: the next unchanged frame matches.
    prepared_.setEpoch(pictures_.epoch());
    change_ = prepared_.changeFrom(shown_);
    return change_;
}

void SceneRenderer::drawFocusRing(const Affine& screen) {
    if (!focusRing_) return;
    // A light band inside a dark one, a little outside the control, so it reads on light and
    // dark pictures alike.
    const LocalRect& r = *focusRing_;
    const Vec2 tl = screen.apply({r.left, r.top}), br = screen.apply({r.left + r.width, r.top + r.height});
    const float unit = screen.a;  // logical units to output pixels
    // Recorded as untextured quads with the rest of the frame, so a ring that moves or goes
    // counts as a change of the frame.
    auto frame = [&](float out, float thick, SDL_Color c) {
        const float x0 = tl.x - out * unit, y0 = tl.y - out * unit, x1 = br.x + out * unit, y1 = br.y + out * unit;
        const float t = thick * unit;
        const SDL_FRect sides[4] = {{x0, y0, x1 - x0, t}, {x0, y1 - t, x1 - x0, t}, {x0, y0, t, y1 - y0}, {x1 - t, y0, t, y1 - y0}};
        for (const SDL_FRect& q : sides) {
            const SDL_Vertex v[4] = {{{q.x, q.y}, c, {0, 0}}, {{q.x + q.w, q.y}, c, {0, 0}},
                                     {{q.x + q.w, q.y + q.h}, c, {0, 0}}, {{q.x, q.y + q.h}, c, {0, 0}}};
            static constexpr int indices[6] = {0, 1, 2, 0, 2, 3};
            prepared_.geometry(nullptr, v, 4, indices, 6);
        }
    };
    frame(9, 8, SDL_Color{20, 24, 40, 230});
    frame(7, 4, SDL_Color{255, 214, 0, 255});
}

}  // namespace ludo::sdl
