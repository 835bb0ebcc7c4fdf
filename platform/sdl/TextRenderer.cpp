// Fonts by size and the cache of rendered strings.
#include "platform/sdl/TextRenderer.h"

#include <algorithm>
#include <vector>

#include "base/Log.h"

namespace ludo::sdl {
namespace {
constexpr int kEmojiBitmapSize = 109;
// Counted in endFrame calls, so about three seconds at 60 frames a second. The sweep runs on every
// 60th call only, so an entry leaves between 181 and 240 frames after its last use.
constexpr std::uint64_t kKeepFrames = 180;
}  // namespace

TextRenderer::TextRenderer(SDL_Renderer* renderer, std::string fontFile, std::string emojiFontFile)
    : renderer_(renderer), fontFile_(std::move(fontFile)), emojiFontFile_(std::move(emojiFontFile)) {}

// The pointer is borrowed from fonts_, which drops no size while the renderer lives. The first
// failed open clears fontOk_, so later calls for any size return null at once and the log gets one
// line instead of one per frame.
TTF_Font* TextRenderer::font(int pixelSize) {
    if (!fontOk_) return nullptr;
    // Clamping before the lookup lets sizes 2 and 4 share one font.
    pixelSize = std::clamp(pixelSize, 4, 400);
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second.get();
    FontPtr f(TTF_OpenFont(fontFile_.c_str(), pixelSize));
    if (!f) {
        log("Window: cannot open font " + fontFile_ + ": " + TTF_GetError());
        fontOk_ = false;
        return nullptr;
    }
    return fonts_.emplace(pixelSize, std::move(f)).first->second.get();
}

std::optional<TextRenderer::Drawn> TextRenderer::text(const std::string& s, int pixelSize, int wrapWidth, TextAlign align) {
    if (s.empty()) return std::nullopt;
    // Alignment belongs in the key because it is baked into the texture of a text with several
    // lines. Negative widths fold to 0 so they share the unwrapped entry.
    Key key{s, pixelSize, std::max(0, wrapWidth), static_cast<int>(align)};
    auto it = cache_.find(key);
    if (it == cache_.end()) {
        TTF_Font* f = font(pixelSize);
        if (!f) return std::nullopt;
        const SDL_Color white{255, 255, 255, 255};
        SurfacePtr surface;
        // Lines broken by the text-box rule come with '\n'; a wrap width of 0 breaks only there.
        if (wrapWidth > 0 || s.find('\n') != std::string::npos) {
            // Alignment is state of the font, which all strings of this size share, so it is set
            // again before each wrapped rendering.
            TTF_SetFontWrappedAlign(f, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                       : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                   : TTF_WRAPPED_ALIGN_CENTER);
            surface.reset(TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), white, static_cast<Uint32>(wrapWidth)));
        } else {
            surface.reset(TTF_RenderUTF8_Blended(f, s.c_str(), white));
        }
        // A failure leaves nothing in the cache, so the next call tries again.
        if (!surface) return std::nullopt;
        TexturePtr texture(SDL_CreateTextureFromSurface(renderer_, surface.get()));
        if (!texture) return std::nullopt;
        SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
        // As pictures are: a string drawn a fraction of a pixel off the grid, or scaled with its
        // object, is sampled smoothly instead of losing or doubling columns of its letters.
        SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
        Entry e{std::move(texture), surface->w, surface->h, frame_};
        it = cache_.emplace(std::move(key), std::move(e)).first;
    }
    // Hits and new entries are both stamped here; without it endFrame would drop a string still on
    // screen. The texture handed out stays owned by the cache, so use it before endFrame and don't
    // keep it.
    it->second.lastUsed = frame_;
    return Drawn{it->second.texture.get(), it->second.width, it->second.height};
}

// The returned function holds this renderer's address and must not outlive it. An empty line has
// width 0 but still reports the line skip, so blank lines can count towards the height.
MeasureLine TextRenderer::measurer() {
    return [this](std::string_view line, int pixelSize) {
        LineMetrics m;
        TTF_Font* f = font(pixelSize);
        if (!f) return m;
        m.lineSkip = TTF_FontLineSkip(f);
        if (!line.empty()) {
            // A string_view need not end in a zero byte, which SDL_ttf relies on, hence the copy.
            const std::string s(line);
            int w = 0, h = 0;
            TTF_SizeUTF8(f, s.c_str(), &w, &h);
            m.width = w;
        }
        return m;
    };
}

std::optional<TextRenderer::Drawn> TextRenderer::fitted(const std::string& s, int pixelSize, int boxWidth, int boxHeight,
                                                        TextAlign align, bool singleLine, FittedText* fit) {
    // Checking the font first keeps a fit computed from all-zero measures out of fits_. On this
    // return `fit` is left untouched.
    if (s.empty() || !font(pixelSize)) return std::nullopt;
    FitKey key{s, pixelSize, std::max(0, boxWidth), std::max(0, boxHeight), singleLine};
    auto it = fits_.find(key);
    if (it == fits_.end())
        it = fits_.emplace(key, FitEntry{fitText(s, pixelSize, boxWidth, boxHeight, measurer(), singleLine), 0}).first;
    it->second.lastUsed = frame_;
    if (fit) *fit = it->second.fit;
    // The line breaks are already in the text, so a wrap width of 0 keeps SDL_ttf from adding
    // others. The fitted size may be below pixelSize, and the texture is cached under that smaller
    // size.
    return text(it->second.fit.lines, it->second.fit.pixelSize, 0, align);
}

std::pair<int, int> TextRenderer::measure(const std::string& s, int pixelSize) {
    TTF_Font* f = font(pixelSize);
    int w = 0, h = 0;
    if (f && !s.empty()) TTF_SizeUTF8(f, s.c_str(), &w, &h);
    return {w, h};
}

// Not cached: each call renders a new surface, with the colour in its pixels, that the caller
// owns.
SurfacePtr TextRenderer::textSurface(const std::string& s, int pixelSize, SDL_Color colour) {
    TTF_Font* f = font(pixelSize);
    if (!f || s.empty()) return nullptr;
    return SurfacePtr(TTF_RenderUTF8_Blended(f, s.c_str(), colour));
}

SurfacePtr TextRenderer::emojiSurface(const std::string& utf8) {
    // One attempt only, so a missing emoji font costs a single file lookup and a single log line.
    if (!emojiTried_) {
        emojiTried_ = true;
        emojiFont_.reset(TTF_OpenFont(emojiFontFile_.c_str(), kEmojiBitmapSize));
        if (!emojiFont_) log("Window: no colour emoji font, drawing plain faces");
    }
    if (!emojiFont_) return nullptr;
    return SurfacePtr(TTF_RenderUTF8_Blended(emojiFont_.get(), utf8.c_str(), SDL_Color{255, 255, 255, 255}));
}

// Advances the clock that lastUsed is compared with. Textures returned by text and fitted may be
// destroyed here, so call it after the frame's copies are done.
void TextRenderer::endFrame() {
    ++frame_;
    if (frame_ % 60 != 0) return;
    std::erase_if(cache_, [&](auto& kv) { return frame_ - kv.second.lastUsed > kKeepFrames; });
    std::erase_if(fits_, [&](auto& kv) { return frame_ - kv.second.lastUsed > kKeepFrames; });
}

}  // namespace ludo::sdl
