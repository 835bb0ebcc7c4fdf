// A sound source on an object: a clip name, a volume and looping. Playing goes to the device's
// sound output at volume times the engine's master volume; no output installed, no sound.
#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace ludo {

class AudioSource : public Component {
public:
    AudioSource() = default;
    explicit AudioSource(std::string clip) : clip_(std::move(clip)) {}

    const std::string& clip() const { return clip_; }
    void setClip(std::string clip) { clip_ = std::move(clip); }
    float volume() const { return volume_; }
    void setVolume(float v) { volume_ = v; }
    bool loop() const { return loop_; }
    void setLoop(bool on) { loop_ = on; }

    void play();                                           // restarts this source's clip
    void playOneShot(const std::string& clip, float volumeScale = 1);
    void stop();
    bool isPlaying() const { return channel_ != 0; }

    void onDisable() override { stop(); }

private:
    std::string clip_;
    float volume_ = 1;
    bool loop_ = false;
    int channel_ = 0;
};

}  // namespace ludo
