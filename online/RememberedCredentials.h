// The e-mail account remembered on the device: "email_account" in clear, "password" protected
// under the device key. A password found in clear text (written before protection existed) is
// used as it is and written back protected at once.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace ludo {

class PreferenceStore;
class ProtectedSecret;

struct Credentials {
    std::string email;
    std::string password;
};

class RememberedCredentials {
public:
    static constexpr const char* EmailKey = "email_account";
    static constexpr const char* PasswordKey = "password";

    // The device key lives next to the preference file; an in-memory store gets an in-memory
    // key.
    static std::filesystem::path keyFileFor(const PreferenceStore& preferences);

    // The current device's sealer, keyed to its preference file.
    static ProtectedSecret& deviceSealer();

    // Nothing when no e-mail account is remembered, or when its password cannot be opened.
    static std::optional<Credentials> load(PreferenceStore& preferences, ProtectedSecret& sealer);
    // Writes both keys (the password only when it can be protected; it is never stored in clear
    // text). Does not save the store.
    static void store(PreferenceStore& preferences, ProtectedSecret& sealer,
                      const Credentials& credentials);
};

}  // namespace ludo
