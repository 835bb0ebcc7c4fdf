// The settings switches and what each one changes at once.
#include "menu/SettingsWindowController.h"

#include <functional>
#include <string>

#include "config/StaticStrings.h"
#include "platform/DeviceServices.h"
#include "base/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Toggle.h"

namespace ludo {

namespace {

// Connects the settings toggles to the preference store. start first brings the toggles in line
// with the stored values and then attaches listeners that write each change back, save it and
// apply its immediate effect, such as volume or text scale. The listeners hold the device, the
// engine and a copy of the key rather than the window itself.
Toggle* toggleOf(const Handle<GameObject>& o) { return o ? o->getComponent<Toggle>() : nullptr; }

}  // namespace

void SettingsWindowController::start() {
    struct Switch {
        Handle<GameObject> object;
        const std::string& key;
        std::function<void(bool)> after;
    };
    Device* dev = &device();
    Engine* eng = &engine();
    Switch switches[] = {
        {Sounds, StaticStrings::SoundsKey, [eng](bool on) { eng->setMasterVolume(on ? 1.0f : 0.0f); }},
        {Notifications, StaticStrings::NotificationsKey,
         [dev](bool on) {
             // Only switching off has an immediate effect: the notification with id 1 is
             // cancelled. Switching on just stores the choice.
             if (on) return;
             log("Clear notifications!");
             if (auto* n = dev->service<INotifications>()) n->cancel(1);
         }},
        {Vibrations, StaticStrings::VibrationsKey, {}},
        {FriendsRequests, StaticStrings::FriendsRequestesKey, {}},
        {PrivateRoomRequests, StaticStrings::PrivateRoomKey, {}},
    };
    PreferenceStore& prefs = dev->preferences();
    // The stored state is applied before the new listeners exist, so showing it is not taken for a
    // change by the player. Only a stored 1 moves a switch, to off; with 0 or nothing stored it
    // keeps the state it came with.
    for (auto& s : switches)
        if (Toggle* t = toggleOf(s.object); t && prefs.getInt(s.key, 0) == 1) t->setIsOn(false);
    // Without this, a second run of start would leave two listeners on a toggle and store each
    // change twice.
    for (auto& s : switches)
        if (Toggle* t = toggleOf(s.object)) t->removeAllValueChangedListeners();
    for (auto& s : switches) {
        Toggle* t = toggleOf(s.object);
        if (!t) continue;
        std::string key = s.key;
        auto after = s.after;
        t->addValueChangedListener([dev, key, after](bool on) {
            dev->preferences().setInt(key, on ? 0 : 1);
            dev->preferences().save();
            if (after) after(on);
        });
    }
    // The display choices store what is chosen (1), not the inverse.
    struct Choice {
        Handle<GameObject> object;
        const std::string& key;
    };
    for (const Choice& c : {Choice{ColourBlindPalette, StaticStrings::SeatPaletteKey}, Choice{LargeText, StaticStrings::TextSizeKey}}) {
        Toggle* t = toggleOf(c.object);
        if (!t) continue;
        t->removeAllValueChangedListeners();
        // Set without notifying, and before the listener is added, so opening the window writes
        // nothing.
        t->setIsOnWithoutNotify(prefs.getInt(c.key, 0) == 1);
        std::string key = c.key;
        t->addValueChangedListener([dev, eng, key](bool on) {
            dev->preferences().setInt(key, on ? 1 : 0);
            dev->preferences().save();
            // Must follow setInt, because applyTextSize reads the size back from the store.
            if (key == StaticStrings::TextSizeKey) applyTextSize(*eng, dev->preferences());
        });
    }
}

void SettingsWindowController::applyTextSize(Engine& engine, const PreferenceStore& prefs) {
    engine.setTextScale(prefs.getInt(StaticStrings::TextSizeKey, 0) == 1 ? kLargeTextScale : 1.0f);
}

}  // namespace ludo
