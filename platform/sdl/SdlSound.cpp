// Mixer set-up, synthesised chunks and channel ids.
#include "platform/sdl/SdlSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#ifdef LUDO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include "base/Log.h"
#include "platform/sdl/ToneSynth.h"

namespace ludo::sdl {
namespace {
constexpr int kMixChannels = 16;

// On a machine without a sound card ALSA writes each step of its failed device search to
// standard error itself, eight lines for one fact; while the device is opened it is quiet, and
// the one line of SdlSound says what a player needs to know.
class QuietAlsa {
public:
#ifdef LUDO_HAVE_ALSA
    QuietAlsa() { snd_lib_error_set_handler(&ignore); }
    ~QuietAlsa() { snd_lib_error_set_handler(nullptr); }

private:
    static void ignore(const char*, int, const char*, int, const char*, ...) {}
#endif
};

void playSilently(const std::string& why) {
    // Always shown, not only in the developer log: the player hears nothing and should know why.
    std::fprintf(stderr, "Sound: %s, playing silently\n", why.c_str());
    log("Sound: " + why + ", playing silently");
}

}  // namespace

SdlSound::SdlSound(bool wanted) {
    if (!wanted) return;
    [[maybe_unused]] QuietAlsa quiet;
    audio_ = std::make_unique<SdlSubsystems>(SDL_INIT_AUDIO);
    if (!audio_->ok()) {
        playSilently("no audio (" + audio_->error() + ")");
        return;
    }
    // No format changes allowed: the chunks are made for exactly this format.
    if (Mix_OpenAudioDevice(rate_, AUDIO_S16SYS, channels_, 1024, nullptr, 0) != 0) {
        playSilently(std::string("cannot open the audio device (") + Mix_GetError() + ")");
        return;
    }
    open_ = true;
    Mix_MasterVolume(MIX_MAX_VOLUME);  // the mixer keeps it across openings; start from ours
    Mix_AllocateChannels(kMixChannels);
    owner_.assign(kMixChannels, 0);
}

SdlSound::~SdlSound() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    clips_.clear();
    Mix_CloseAudio();
}

Mix_Chunk* SdlSound::chunk(const std::string& clip) {
    auto it = clips_.find(clip);
    if (it != clips_.end()) return it->second.chunk.get();
    Clip c;
    for (float s : synthesiseClip(clip, rate_))
        for (int ch = 0; ch < channels_; ++ch) c.samples.push_back(static_cast<Sint16>(std::lround(s * 32000)));
    // The chunk borrows the samples; both live in the map entry, the chunk released first.
    c.chunk.reset(Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.samples.data()),
                                    static_cast<Uint32>(c.samples.size() * sizeof(Sint16))));
    return clips_.emplace(clip, std::move(c)).first->second.chunk.get();
}

int SdlSound::play(const std::string& clip, float volume, bool loop) {
    const int id = next_++;
    if (!open_ || clip.empty()) return id;
    Mix_Chunk* c = chunk(clip);
    if (!c) return id;
    const int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0 || channel >= static_cast<int>(owner_.size())) return id;
    const float own = master_ > 0 ? volume / master_ : 0;
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(own, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    owner_[static_cast<std::size_t>(channel)] = id;
    return id;
}

void SdlSound::setMasterVolume(float volume) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (volume == master_) return;
    master_ = volume;
    if (open_) Mix_MasterVolume(static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
}

void SdlSound::stop(int id) {
    if (!open_ || id <= 0) return;
    // A mixer channel may have moved on to another sound; stop it only while it is still ours.
    for (std::size_t ch = 0; ch < owner_.size(); ++ch) {
        if (owner_[ch] != id) continue;
        owner_[ch] = 0;
        if (Mix_Playing(static_cast<int>(ch))) Mix_HaltChannel(static_cast<int>(ch));
    }
}

}  // namespace ludo::sdl
