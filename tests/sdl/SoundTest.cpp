// Sound through SDL_mixer on SDL's dummy audio driver: channel ids stop only their own sound, and
// a device that cannot play stays silent without failing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl/SdlSound.h"

namespace ludo::sdl {
namespace {

TEST(SdlSound, StoppingAnIdStopsOnlyItsOwnSound) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlSound sound;
    if (!sound.audible()) GTEST_SKIP() << "no audio driver at all";
    const int music = sound.play("background_loop", 0.5f, true);
    const int blip = sound.play("pawn_step", 1, false);
    EXPECT_NE(music, blip);
    EXPECT_EQ(Mix_Playing(-1), 2);
    sound.stop(blip);
    EXPECT_EQ(Mix_Playing(-1), 1) << "the loop goes on";
    // The freed mixer channel is taken by the next sound; the old id must not stop it.
    const int next = sound.play("button_click", 1, true);
    EXPECT_EQ(Mix_Playing(-1), 2);
    sound.stop(blip);
    sound.stop(12345);
    EXPECT_EQ(Mix_Playing(-1), 2) << "stale and unknown ids stop nothing";
    sound.stop(music);
    sound.stop(next);
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST(SdlSound, MasterVolumeIsAppliedOnceAndFollowsPlayingSounds) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlSound sound;
    if (!sound.audible()) GTEST_SKIP() << "no audio driver at all";
    sound.setMasterVolume(0.5f);
    sound.play("background_loop", 0.5f * 0.5f, true);  // a source at 0.5 under master 0.5
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME / 2);
    EXPECT_EQ(Mix_MasterVolume(-1), MIX_MAX_VOLUME / 2);
    sound.setMasterVolume(0);
    EXPECT_EQ(Mix_MasterVolume(-1), 0) << "muting reaches the loop already playing";
    sound.setMasterVolume(1);
    EXPECT_EQ(Mix_MasterVolume(-1), MIX_MAX_VOLUME);
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME / 2);
}

TEST(SdlSound, WithoutAudioItStaysSilentAndHandsOutIds) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SdlSound sound;
    EXPECT_FALSE(sound.audible());
    const int a = sound.play("dice_roll", 1, false);
    const int b = sound.play("dice_roll", 1, true);
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    sound.stop(a);
    SdlSound off(false);
    EXPECT_FALSE(off.audible());
}

}  // namespace
}  // namespace ludo::sdl
