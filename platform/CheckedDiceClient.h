// The device's side of checked dice, kept by the realtime client state machine: it makes the
// seed and its commitment on joining a room, reveals the seed when the service starts the match,
// follows the draws in stream order and completes the record when the service reveals its seed.
// It only answers: what it must send goes back to the client as events to raise.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/CheckedDice.h"
#include "protocol/RealtimeTypes.h"

namespace ludo {

class CheckedDiceClient final : public ICheckedDice {
public:
    using Raise = std::function<void(int code, EventPayload payload)>;
    explicit CheckedDiceClient(Raise raise) : raise_(std::move(raise)) {}

    bool active() const override { return active_; }
    void requestRoll(std::function<void(int value)> onDrawn) override;
    std::optional<int> takeDrawn(int actor) override;
    void matchOver() override;
    const dice::DrawRecord& record() const override { return record_; }

    // A room was joined (or taken back after a cut, which keeps the state).
    void joined(const RealtimeRoom& room, int localActor, std::int64_t nowMs);
    // An event of the service with a dice code.
    void serviceEvent(const RealtimeEvent& event, const RealtimeRoom* room);
    // Out of the room: the record stays for the verify view.
    void left();

private:
    Raise raise_;
    bool inRoom_ = false;
    bool active_ = false;
    bool over_ = false;
    int localActor_ = -1;
    dice::Seed seed_{};
    dice::DrawRecord record_;
    // Per actor, the values drawn for him that no announced roll has used yet, oldest first:
    // the game may hold a roll back until its turn while his next value is already drawn.
    std::map<int, std::deque<int>> drawn_;
    std::deque<std::function<void(int)>> waiting_;
};

}  // namespace ludo
