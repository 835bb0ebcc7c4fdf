// The checks a new e-mail account must pass before it is sent to the backend: the address
// pattern (case-sensitive, matched as a whole), a password of at least 6 characters and a
// nickname of at least one character.
#pragma once

#include <string_view>

namespace ludo {

// The address pattern as the product states it. Its two conditions test the next character
// without consuming it; engines that need it spelled out get emailPatternExplicit().
std::string_view emailPatternAsStated();
// The same pattern with each condition written as an explicit look-ahead "(?(?=...)...)".
std::string_view emailPatternExplicit();

bool isValidEmail(std::string_view email);
bool isValidRegistration(std::string_view email, std::string_view password,
                         std::string_view nickname);

// Characters (not bytes) of a UTF-8 text; a byte that is not valid UTF-8 counts as one.
std::size_t characterCount(std::string_view text);

}  // namespace ludo
