// The profile's dice statistics and kept matches.
#include "menu/DiceStatsWindow.h"

#include <ctime>

#include "config/GameManager.h"
#include "match/DiceReport.h"
#include "match/DiceVerifyWindow.h"
#include "menu/MenuPalette.h"
#include "online/PlayFabManager.h"
#include "platform/Backend.h"
#include "platform/engine/Button.h"
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayoutKit.h"
#include "platform/engine/Text.h"

namespace ludo {
namespace {

// Shows the player's dice counts and recent matches, first from the record already loaded and then
// again when the backend answers. Both passes go through the same fill, which also keeps the
// parsed matches so that a pressed button can find its record later. The builder makes a fixed row
// of hidden buttons, and filling decides which of them appear. Opening a match needs the verify
// window to have been set by the caller.
constexpr const char* kRollStatsKey = "RollStats";
constexpr const char* kDiceMatchesKey = "DiceMatches";
constexpr std::size_t kShownMatches = 5;

// No line break is added while the result is still empty, so a blank entry survives only after
// some text: "A", "", "B" gives A, an empty line, then B.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

// Takes milliseconds since the epoch and formats them in UTC. Zero or less means no known time and
// gives an empty string; 86400000 becomes 86400 seconds and reads "02 Jan 00:00".
std::string dayOf(std::int64_t ms) {
    if (ms <= 0) return "";
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d %b %H:%M", &tm);
    return buf;
}

}  // namespace

void DiceStatsWindow::fill(const std::string& rollStats, const std::string& keptMatches) {
    if (Stats) {
        auto stats = report::parseRollStats(rollStats);
        // A record that parses but counts no rolls gets the same hint as one that cannot be
        // parsed.
        if (!stats || stats->allTime.total() == 0) {
            Stats->setText("No checked rolls yet: play a match online and the service counts your dice here.");
        } else {
            auto lines = report::statsLines("Your last 1,000 rolls", stats->recent);
            lines.push_back("");
            for (auto& l : report::statsLines("All your rolls", stats->allTime)) lines.push_back(l);
            Stats->setText(joined(lines));
        }
    }
    // Kept as a member because openMatch turns a button's place into a record of this same list.
    matches_ = report::parseKeptMatches(keptMatches);
    for (std::size_t i = 0; i < matchButtons.size(); ++i) {
        auto& b = matchButtons[i];
        if (!b) continue;
        const bool has = i < matches_.size();
        b->gameObject().setActive(has);
        if (!has) continue;
        // The list is read from its end, so button 0 gets the last record. With seven records,
        // button 0 shows record 6 and button 4 shows record 2.
        const auto& r = matches_[matches_.size() - 1 - i];
        auto v = report::verifyView(r);
        if (auto* caption = b->gameObject().findChild("Label"))
            if (auto* t = caption->getComponent<Text>()) t->setText(dayOf(r.timeMs) + "   " + v.verdict);
    }
}

void DiceStatsWindow::open() {
    auto& data = GameManager::Instance().myPlayerData;
    fill(data.value(kRollStatsKey).value_or(""), data.value(kDiceMatchesKey).value_or(""));
    if (Window) Window->setActive(true);
    auto* backend = device().service<IBackend>();
    if (!backend) return;
    // The answer may arrive after the window is gone, so the callback holds a handle and checks it
    // before filling.
    Handle<DiceStatsWindow> self(this);
    backend->getUserData("", [self](const UserData& record) {
        if (!self) return;
        auto text = [&](const char* key) {
            auto it = record.find(key);
            return it == record.end() ? std::string() : it->second.value;
        };
        self->fill(text(kRollStatsKey), text(kDiceMatchesKey));
    }, nullptr);
}

// Uses the same reversal as fill, so the number of a button leads to the match in its caption. A
// place past the end does nothing.
void DiceStatsWindow::openMatch(std::size_t newestFirst) {
    if (newestFirst >= matches_.size() || !verifyWindow) return;
    // The record names seats by account id; the player's own seat reads as "You".
    auto& gm = GameManager::Instance();
    // Without a known account id no seat is renamed, and each id is shown as it stands.
    const std::string me = gm.playfabManager ? gm.playfabManager->PlayFabId : std::string();
    verifyWindow->showRecord(matches_[matches_.size() - 1 - newestFirst],
                             [me](const std::string& id) { return !me.empty() && id == me ? std::string("You") : id; });
}

DiceStatsWindow& buildDiceStatsWindow(GameObject& parent) {
    using namespace layout;
    using namespace menu_palette;
    auto& window = dialog(parent, "DiceStatsWindow", "YOUR DICE", {660, 1120});
    auto& panel = *window.findChild("Panel");
    auto& c = window.addComponent<DiceStatsWindow>();
    auto& stats = label(panel, "Stats", "", {0, 250}, 22, kSoft, {600, 420});
    c.Stats = Handle<Text>(&stats);
    label(panel, "MatchesLabel", "Your last checked matches", {0, -10}, 26, kGold, {600, 40});
    Handle<DiceStatsWindow> self(&c);
    for (std::size_t i = 0; i < kShownMatches; ++i) {
        ButtonLook look;
        look.fontSize = 18;
        look.captionWhenEmpty = true;
        // Buttons are 72 apart and 62 high, which leaves a gap of 10; their centres run from -80
        // for the first down to -368 for the fifth.
        auto& b = button(panel, "Match" + std::to_string(i), "", {0, -80.0f - 72.0f * static_cast<float>(i)}, {600, 62},
                         "button_green", [self, i] { if (self) self->openMatch(i); }, look);
        b.gameObject().setActive(false);
        c.matchButtons.push_back(Handle<Button>(&b));
    }
    Handle<GameObject> handle = window.handle();
    button(panel, "CloseButton", "CLOSE", {0, -490}, {240, 70}, "button_green", [handle] {
        if (handle) handle->setActive(false);
    });
    window.setActive(false);
    c.Window = handle;
    return c;
}

}  // namespace ludo
