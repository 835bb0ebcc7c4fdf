// Catalogue look-up, drawing and texture upload.
#include "platform/sdl/AssetCatalogue.h"

#include <cstring>

#include "base/Log.h"
#include "platform/sdl/PictureArt.h"
#include "platform/sdl/TextRenderer.h"

namespace ludo::sdl {

// Turns picture names into textures and caches them by name. get() serves from the cache and calls
// make() on a miss or when the run-time picture behind a name has changed; make() tries its
// sources in order, and upload() turns the surface of the first usable one into a texture.
// Surfaces made here only view a picture's bytes, so the picture must outlive them. The cache owns
// the textures, and callers receive plain pointers.
SurfacePtr surfaceOf(const Picture& p) {
    // A 10 by 10 picture needs 400 bytes, four per pixel; with fewer, SDL would read past the end.
    // Extra bytes are ignored.
    if (p.width <= 0 || p.height <= 0 || p.rgba.size() < static_cast<std::size_t>(p.width) * p.height * 4) return nullptr;
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(p.rgba.data()), p.width, p.height, 32,
                                                         p.width * 4, SDL_PIXELFORMAT_RGBA32));
}

AssetCatalogue::AssetCatalogue(SDL_Renderer* renderer, TextRenderer& text, std::filesystem::path folder)
    : renderer_(renderer), text_(text), folder_(std::move(folder)) {}

TexturePtr AssetCatalogue::upload(SDL_Surface* surface) {
    // Null in, null out: make() can pass on a failed load and then try its next source.
    if (!surface) return nullptr;
    TexturePtr t(SDL_CreateTextureFromSurface(renderer_, surface));
    if (t) {
        SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeLinear);
    }
    return t;
}

// The sdl:: is needed: the member hides the free function of the same name, and an unqualified
// call would find the member.
Vec2 AssetCatalogue::naturalSize(const std::string& name) const { return sdl::naturalSize(name); }

AssetCatalogue::Cached AssetCatalogue::make(const std::string& name) {
    Cached out;
    if (runtime_) {
        if (auto pic = runtime_->get(name)) {
            SurfacePtr s = surfaceOf(*pic);
            out.texture = upload(s.get());
            if (out.texture) {
                out.width = pic->width;
                out.height = pic->height;
                out.from = pic.get();
                // Holding the picture keeps its address from being reused by a later one, so the
                // pointer comparison in get() can be relied on.
                out.keep = pic;
                return out;
            }
            log("Window: run-time picture " + name + " cannot be shown");
        }
    }
    // Names with a slash or two dots skip the folder and go on to the later sources.
    if (!folder_.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos) {
        std::error_code ec;
        const auto file = folder_ / (name + ".png");
        if (std::filesystem::exists(file, ec)) {
            SurfacePtr s(IMG_Load(file.string().c_str()));
            out.texture = upload(s.get());
            if (out.texture) {
                out.width = s->w;
                out.height = s->h;
                return out;
            }
        }
    }
    if (auto e = emojiIndex(name)) {
        if (SurfacePtr s = text_.emojiSurface(emojiText(*e))) {
            out.texture = upload(s.get());
            if (out.texture) {
                out.width = s->w;
                out.height = s->h;
                return out;
            }
        }
    }
    Artwork art = drawPicture(name);
    // Only this last source can clear known; the earlier ones leave it true.
    out.known = art.known;
    SurfacePtr view = surfaceOf(art.picture);
    if (!view) return out;
    if (!art.label.empty()) {
        // Write the label over a copy: the view does not own its pixels.
        SurfacePtr canvas(SDL_ConvertSurfaceFormat(view.get(), SDL_PIXELFORMAT_RGBA32, 0));
        // The label's height is a share of the picture's: 128 pixels at 0.5 give 64.
        const int px = static_cast<int>(art.picture.height * art.labelHeight);
        const SDL_Color colour{art.labelColour.r, art.labelColour.g, art.labelColour.b, art.labelColour.a};
        if (SurfacePtr label = text_.textSurface(art.label, px, colour); label && canvas) {
            // Centred: a label 40 wide on a canvas of 100 starts at 30. A wider one starts below
            // zero and is clipped at both sides.
            SDL_Rect dst{(canvas->w - label->w) / 2, (canvas->h - label->h) / 2, label->w, label->h};
            SDL_SetSurfaceBlendMode(label.get(), SDL_BLENDMODE_BLEND);
            SDL_BlitSurface(label.get(), nullptr, canvas.get(), &dst);
        }
        // If the copy failed, the picture is still shown, without its label.
        if (canvas) view = std::move(canvas);
    }
    out.texture = upload(view.get());
    out.width = art.picture.width;
    out.height = art.picture.height;
    return out;
}

AssetCatalogue::Entry AssetCatalogue::get(const std::string& name) {
    auto it = cache_.find(name);
    if (it != cache_.end() && runtime_ && (it->second.from || runtime_->has(name))) {
        // A run-time picture may arrive after the catalogue's own drawing was made, or change.
        auto pic = runtime_->get(name);
        // Differs when a picture arrived, was replaced, or was removed; after a removal make()
        // falls back to the other sources.
        if (pic.get() != it->second.from) {
            // Erasing destroys the texture, so an Entry handed out earlier for this name must no
            // longer be used.
            cache_.erase(it);
            it = cache_.end();
        }
    }
    if (it == cache_.end()) {
        it = cache_.emplace(name, make(name)).first;
        // Counts each make, even one that produced no texture.
        ++epoch_;
    }
    const Cached& c = it->second;
    return Entry{c.texture.get(), c.width, c.height, c.known};
}

}  // namespace ludo::sdl
