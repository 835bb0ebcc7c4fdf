// The menu's colours: every menu and login layout draws from these, so a window added later
// matches the ones around it.
#pragma once

#include "platform/engine/Transform.h"

namespace ludo::menu_palette {

inline constexpr Color kBackdrop{0.10f, 0.16f, 0.36f, 1};  // the login screen behind everything
inline constexpr Color kGold{1, 0.84f, 0.25f, 1};          // titles and coin amounts
inline constexpr Color kSoft{0.82f, 0.87f, 1, 1};          // secondary text on the dark panels
inline constexpr Color kNotice{1, 0.55f, 0.5f, 1};         // warnings and refusals
inline constexpr Color kInk{0.15f, 0.17f, 0.25f, 1};       // text on light rows

}  // namespace ludo::menu_palette
