// A person's line to the service cut for a while (ludo-sim --drop-rate, --drop-seconds): by
// chance one person's realtime connection is cut by its proxy at a drawn turn of his own
// device, between frames with his board at rest, and restored the given game seconds later.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace ludo {
class GameGUIController;
}

namespace ludo::sim {

struct MatchOptions;
struct MatchResult;
class SimWorld;

class DropPlan {
public:
    // Draws nothing unless the world's lines can be cut and two people play: matches without
    // drops play as they always did.
    DropPlan(const MatchOptions& o, bool cuttable, int leaver, std::mt19937_64& rng);
    int dropper() const { return dropper_; }

    // Between frames: cuts, restores, and notices the cut device back in its seat or out of the
    // match (which ends the wall-clock pace of the cut).
    void follow(SimWorld& w, MatchResult& r);
    // At a turn start on the counting device: a turn of the cut person played by another device.
    void turnStarted(const GameGUIController& g, const SimWorld& w, MatchResult& r) const;

private:
    double seconds_ = 0;
    int dropper_ = -1;
    int turn_ = 0;
    int turnsSeen_ = 0;
    int lastPlayer_ = -1;
    std::optional<double> cutAt_;
    bool restored_ = false;
};

}  // namespace ludo::sim
