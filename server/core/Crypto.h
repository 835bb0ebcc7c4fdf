// Random secrets, their stored hashes and password hashing, all through libsodium.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ludo::core {

// Random bytes as lower-case hex (2 characters per byte).
std::string randomHex(std::size_t bytes);
// count random decimal digits, uniformly distributed.
std::string randomDigits(std::size_t count);
// Hex digest of a secret, as stored instead of the secret itself.
std::string secretHash(const std::string& secret);
// Argon2id hash string (includes salt and cost); empty on failure (out of memory).
std::string hashPassword(const std::string& password, unsigned long long opsLimit,
                         std::size_t memLimit);
bool verifyPassword(const std::string& hash, const std::string& password);

}  // namespace ludo::core
