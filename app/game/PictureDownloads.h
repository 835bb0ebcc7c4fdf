// Downloaded pictures for the game window: opponents', friends' and news pictures are fetched
// with the device's image download and decoded into engine pictures. Refused or failed ones
// answer with nothing, and the screens keep their default pictures.
#pragma once

namespace ludo {

class Device;

// Installs the device's picture source: downloads over curl, decoded with SDL_image.
void installPictureDownloads(Device& device);

}  // namespace ludo
