// Text for the window: DejaVu Sans opened once per pixel size, and rendered strings kept as
// textures so a label that does not change costs one texture copy per frame. Strings are drawn
// white and tinted when copied, so one texture serves every colour of the same string. Entries
// unused for a while are dropped (turn timers and scores change every second). Colour emoji come
// from the emoji font, which only opens at its bitmap size; the picture is scaled down.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "platform/engine/Text.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/TextFit.h"

namespace ludo::sdl {

inline constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kEmojiFontFile = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

class TextRenderer {
public:
    struct Drawn {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
    };

    explicit TextRenderer(SDL_Renderer* renderer, std::string fontFile = kDefaultFontFile,
                          std::string emojiFontFile = kEmojiFontFile);

    bool hasFont() const { return fontOk_; }
    // The string at this pixel size, wrapped at wrapWidth pixels when that is above 0. Nothing
    // for an empty string or when no font could be opened.
    std::optional<Drawn> text(const std::string& s, int pixelSize, int wrapWidth, TextAlign align);
    // The string fitted into a box of boxWidth x boxHeight pixels (0: no limit) by the one
    // text-box rule (TextFit.h): wrapped between words, else shrunk. `fit` tells how.
    std::optional<Drawn> fitted(const std::string& s, int pixelSize, int boxWidth, int boxHeight, TextAlign align,
                                bool singleLine = false, FittedText* fit = nullptr);
    // The measure the text-box rule uses, in pixels of this renderer's font.
    MeasureLine measurer();
    // Width and height in pixels of one line of the string.
    std::pair<int, int> measure(const std::string& s, int pixelSize);
    // A surface with the string in the colour, for writing over pictures.
    SurfacePtr textSurface(const std::string& s, int pixelSize, SDL_Color colour);
    // A colour emoji at the font's bitmap size; null when the emoji font is not installed.
    SurfacePtr emojiSurface(const std::string& utf8);

    // Called once per drawn frame: forgets strings that have not been drawn for a while.
    void endFrame();
    std::size_t cachedCount() const { return cache_.size(); }

private:
    TTF_Font* font(int pixelSize);

    struct Entry {
        TexturePtr texture;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
    };
    using Key = std::tuple<std::string, int, int, int>;
    using FitKey = std::tuple<std::string, int, int, int, bool>;

    SDL_Renderer* renderer_;
    std::string fontFile_;
    std::string emojiFontFile_;
    bool fontOk_ = true;
    std::map<int, FontPtr> fonts_;
    FontPtr emojiFont_;
    bool emojiTried_ = false;
    std::map<Key, Entry> cache_;
    struct FitEntry {
        FittedText fit;
        std::uint64_t lastUsed = 0;
    };
    std::map<FitKey, FitEntry> fits_;
    std::uint64_t frame_ = 0;
};

}  // namespace ludo::sdl
