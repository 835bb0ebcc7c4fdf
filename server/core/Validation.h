// Input checks shared by the services: bounded, printable text.
#pragma once

#include <cstddef>
#include <string>

namespace ludo::core {

// Non-empty (unless allowEmpty), at most maxLength bytes, valid UTF-8 without control characters.
bool isPlainText(const std::string& text, std::size_t maxLength, bool allowEmpty = false);
// At most maxLength bytes of valid UTF-8 (control characters allowed): free text such as record
// values and event payloads, which every transport must be able to carry.
bool isUtf8(const std::string& text, std::size_t maxLength);
// Lower-cased address when it looks like one (local@domain.tld, bounded, no spaces), else empty.
std::string normaliseEmail(const std::string& email, std::size_t maxLength);

}  // namespace ludo::core
