// The turn timer of one seat: a ring that empties over the turn time. The timer of a seat this
// device plays (its own, or a cut-off player's that it plays for him) plays the turn when time
// runs low (rolls the seat's die, then moves the first highlighted pawn a second later) and
// ends the turn when it runs out; the other seats' timers only show time.
#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class AudioSource;
class Engine;
class GameDiceController;
class GameManager;
class GameGUIController;
class Image;
class LudoPawnController;

class UpdatePlayerTimer : public Component {
public:
    // Fill below this plays the warning and, for the local timer, the turn.
    static constexpr float kLowTime = 0.25f;

    Handle<Image> timer;
    float playerTime = 20.0f;
    // Set by the first low-time moment and never cleared: one warning per seat and match.
    bool timeSoundsStarted = false;
    std::vector<Handle<AudioSource>> audioSources;
    bool myTimer = false;
    Handle<GameDiceController> gameDiceController;
    Handle<GameGUIController> GUIController;
    std::vector<Handle<LudoPawnController>> pawns;

    void Pause();
    void restartTimer();
    void SetPawnToMove();

    float fill() const;
    bool paused() const { return idle(); }

    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void setPaused(bool paused);
    void stopWarning();
    GameDiceController* dieToRoll() const;
    bool rememberedPawns_ = false;
    GameManager* game_ = nullptr;
    Engine* engine_ = nullptr;
};

}  // namespace ludo
