// Input checks shared by the services: bounded, printable text.
#pragma once

#include <cstddef>
#include <string>

namespace ludo::core {

// Non-empty (unless allowEmpty), at most maxLength bytes, valid UTF-8 without control characters.
bool isPlainText(const std::string& text, std::size_t maxLength, bool allowEmpty = false);
// Lower-cased address when it looks like one (local@domain.tld, bounded, no spaces), else empty.
std::string normaliseEmail(const std::string& email, std::size_t maxLength);

}  // namespace ludo::core
