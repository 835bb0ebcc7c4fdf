// How the rules controller sends and hears the board events of a match. The normal channel is
// the device's realtime client; tests install a recording channel instead.
#pragma once

#include <functional>
#include <memory>

#include "platform/Realtime.h"

namespace ludo {

class IMatchEventChannel {
public:
    virtual ~IMatchEventChannel() = default;
    virtual void raise(int code, EventPayload payload) = 0;
    virtual int subscribe(std::function<void(const RealtimeEvent&)> handler) = 0;
    virtual void unsubscribe(int id) = 0;
    // The room's checked dice, when the channel's service draws them.
    virtual ICheckedDice* checkedDice() { return nullptr; }
};

// The channel over a realtime client that outlives the channel (the device owns it).
class RealtimeEventChannel : public IMatchEventChannel {
public:
    explicit RealtimeEventChannel(IRealtime& realtime) : realtime_(realtime) {}
    void raise(int code, EventPayload payload) override { realtime_.raiseEvent(code, std::move(payload)); }
    int subscribe(std::function<void(const RealtimeEvent&)> handler) override {
        return realtime_.addEventHandler(std::move(handler));
    }
    void unsubscribe(int id) override { realtime_.removeEventHandler(id); }
    ICheckedDice* checkedDice() override { return realtime_.checkedDice(); }

private:
    IRealtime& realtime_;
};

}  // namespace ludo
