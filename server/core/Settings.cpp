// Default Argon2id cost of the services.
#include "server/core/Settings.h"

#include <sodium.h>

namespace ludo::core {

// Takes the Argon2id cost from libsodium's constants, interactive by default and minimal for
// tests; all other settings keep their header defaults in both cases.
ServiceSettings::ServiceSettings()
    : passwordOpsLimit(crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE),
      passwordMemLimit(crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE) {}

ServiceSettings ServiceSettings::forTests() {
    ServiceSettings s;
    s.passwordOpsLimit = crypto_pwhash_argon2id_OPSLIMIT_MIN;
    s.passwordMemLimit = crypto_pwhash_argon2id_MEMLIMIT_MIN;
    return s;
}

}  // namespace ludo::core
