// Kind of match and rule variant. Their names are also text: they form the room's match key.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ludo {

enum class MyGameType : std::int32_t { TwoPlayer = 0, FourPlayer = 1, Private = 2 };
enum class MyGameMode : std::int32_t { Classic = 0, Master = 1, Quick = 2 };

std::string_view toString(MyGameType type);
std::string_view toString(MyGameMode mode);
std::optional<MyGameType> parseGameType(std::string_view name);
std::optional<MyGameMode> parseGameMode(std::string_view name);

}  // namespace ludo
