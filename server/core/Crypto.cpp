// libsodium behind the few calls the services need.
#include "server/core/Crypto.h"

#include <sodium.h>

#include <vector>

#include "base/Assert.h"

namespace ludo::core {
namespace {

// Wraps libsodium for random secrets, digests and password hashes. Each public function first
// calls ensureSodium, since the library must be initialised before use, and binary results leave
// as hex text through toHex.
void ensureSodium() {
    // A function-local static runs sodium_init once, even with several threads arriving together.
    // It returns 1 when already initialised, so only negative values mean failure.
    static const bool ready = sodium_init() >= 0;
    LUDO_ASSERT(ready, "libsodium failed to initialise; check the installed library");
}

std::string toHex(const unsigned char* data, std::size_t size) {
    // sodium_bin2hex also writes a terminating NUL: 16 bytes need 33 characters, and pop_back
    // leaves 32.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

}  // namespace

std::string randomHex(std::size_t bytes) {
    ensureSodium();
    std::vector<unsigned char> buffer(bytes);
    randombytes_buf(buffer.data(), buffer.size());
    return toHex(buffer.data(), buffer.size());
}

std::string randomDigits(std::size_t count) {
    ensureSodium();
    std::string out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // randombytes_uniform avoids the bias a plain modulo would give.
        out.push_back(static_cast<char>('0' + randombytes_uniform(10)));
    }
    return out;
}

std::string secretHash(const std::string& secret) {
    ensureSodium();
    unsigned char digest[crypto_generichash_BYTES];
    // No key and no salt, so equal secrets give equal digests.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), nullptr, 0);
    return toHex(digest, sizeof digest);
}

std::string hashPassword(const std::string& password, unsigned long long opsLimit,
                         std::size_t memLimit) {
    ensureSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), opsLimit, memLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return {};
    }
    return std::string(out);
}

bool verifyPassword(const std::string& hash, const std::string& password) {
    ensureSodium();
    if (hash.empty()) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace ludo::core
