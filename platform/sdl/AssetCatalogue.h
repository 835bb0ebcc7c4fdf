// Pictures by name as window textures. A name is looked up, in order, in the engine's run-time
// pictures (downloaded avatars and the like), then as a PNG in the pictures folder when one is
// given, then drawn procedurally (see PictureArt); emoji names use the colour emoji font when it
// is installed. Textures are made on first use and kept; a run-time picture replaced under the
// same name is uploaded again.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/Picture.h"
#include "platform/engine/Transform.h"
#include "platform/sdl/SdlHandles.h"

namespace ludo::sdl {

class TextRenderer;

class AssetCatalogue {
public:
    struct Entry {
        SDL_Texture* texture = nullptr;
        int width = 0;        // texture pixels
        int height = 0;
        bool known = true;    // false: drawn as the fallback for an unknown name
    };

    AssetCatalogue(SDL_Renderer* renderer, TextRenderer& text, std::filesystem::path pictureFolder = {});

    // Where run-time pictures come from (the engine's store); may be left unset.
    void setRuntimePictures(const PictureStore* store) { runtime_ = store; }

    Entry get(const std::string& name);
    // Grows whenever a texture is made (or remade for a changed run-time picture).
    std::uint64_t epoch() const { return epoch_; }
    // The logical size of the picture when its object's size is 0.
    Vec2 naturalSize(const std::string& name) const;

private:
    struct Cached {
        TexturePtr texture;
        int width = 0;
        int height = 0;
        bool known = true;
        const Picture* from = nullptr;  // the run-time picture it was made from, if any
        std::shared_ptr<const Picture> keep;
    };
    TexturePtr upload(SDL_Surface* surface);
    Cached make(const std::string& name);

    SDL_Renderer* renderer_;
    TextRenderer& text_;
    std::filesystem::path folder_;
    const PictureStore* runtime_ = nullptr;
    std::map<std::string, Cached, std::less<>> cache_;
    std::uint64_t epoch_ = 0;
};

// A surface over (not owning) RGBA bytes of a picture.
SurfacePtr surfaceOf(const Picture& picture);

}  // namespace ludo::sdl
