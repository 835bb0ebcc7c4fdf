// Sound sources play through the device's sound output.
#include "platform/engine/AudioSource.h"

#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"

namespace ludo {

// Keeps the channel of the source's own clip in channel_, where 0 means none. The volumes are
// multiplied once, when a sound starts: 0.5 with master 0.8 plays at 0.4.
void AudioSource::play() {
    auto* out = device().service<ISoundOutput>();
    if (!out || clip_.empty()) return;
    if (channel_) out->stop(channel_);
    channel_ = out->play(clip_, volume_ * engine().masterVolume(), loop_);
}

void AudioSource::playOneShot(const std::string& clip, float volumeScale) {
    auto* out = device().service<ISoundOutput>();
    if (!out || clip.empty()) return;
    // The channel is not kept, so stop() does not end a one-shot.
    out->play(clip, volume_ * volumeScale * engine().masterVolume(), false);
}

void AudioSource::stop() {
    if (!channel_) return;
    if (auto* out = device().service<ISoundOutput>()) out->stop(channel_);
    channel_ = 0;
}

}  // namespace ludo
