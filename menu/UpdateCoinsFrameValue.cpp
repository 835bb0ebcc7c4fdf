// Coin counters and the digit grouping of prices.
#include "menu/UpdateCoinsFrameValue.h"

#include "config/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"

namespace ludo {

// Keeps a coin label in step with the player's balance by polling. start finds the label and
// schedules CheckAndUpdateValue, which rewrites the text through grouped only when the balance
// differs from the last one shown.
std::string UpdateCoinsFrameValue::grouped(long long value) {
    bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A blank goes in where a multiple of three digits remains: "15000" gets one at i = 2,
        // with 3 left.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

void UpdateCoinsFrameValue::start() {
    text = Handle<Text>(gameObject().getComponent<Text>());
    scheduleRepeating("CheckAndUpdateValue", 0.2f, 0.2f, [this] { CheckAndUpdateValue(); });
}

void UpdateCoinsFrameValue::CheckAndUpdateValue() {
    auto coins = GameManager::Instance().myPlayerData.coinsFor("Coin counter");
    if (!coins) return;
    int balance = *coins;
    if (balance == currentValue) return;
    currentValue = balance;
    if (text) text->setText(balance == 0 ? "0" : grouped(balance));
}

}  // namespace ludo
