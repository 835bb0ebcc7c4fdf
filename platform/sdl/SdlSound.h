// Sound output through SDL_mixer: each clip name is synthesised once (ToneSynth) and kept as a
// chunk. When no audio device can be opened the output stays silent and the game goes on; play()
// still hands out channel ids so sources can stop what they "play".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/DeviceServices.h"
#include "platform/sdl/SdlHandles.h"

namespace ludo::sdl {

class SdlSound : public ISoundOutput {
public:
    explicit SdlSound(bool wanted = true);
    ~SdlSound() override;
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    bool audible() const { return open_; }
    // The engine's master volume, followed by sounds already playing (a looping one too).
    // Sources pass their volume with the master volume applied; the mixer applies it instead.
    void setMasterVolume(float volume);
    int play(const std::string& clip, float volume, bool loop) override;
    void stop(int channel) override;

private:
    struct Clip {
        std::vector<Sint16> samples;
        ChunkPtr chunk;
    };
    Mix_Chunk* chunk(const std::string& clip);

    std::unique_ptr<SdlSubsystems> audio_;
    bool open_ = false;
    int rate_ = 44100;
    int channels_ = 2;
    std::map<std::string, Clip> clips_;
    std::vector<int> owner_;  // our channel id playing on each mixer channel
    int next_ = 1;
    float master_ = 1;
};

}  // namespace ludo::sdl
