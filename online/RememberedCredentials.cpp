// Remembered e-mail credentials in the preference store.
#include "online/RememberedCredentials.h"

#include "online/ProtectedSecret.h"
#include "base/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/engine/Device.h"

namespace ludo {

namespace {

// The key file is worked out once, in the constructor, from the device's preferences, so the
// sealer stays tied to that path for as long as it lives.
struct DeviceSealer {
    explicit DeviceSealer(Device& device)
        : secret(RememberedCredentials::keyFileFor(device.preferences())) {}
    ProtectedSecret secret;
};

}  // namespace

ProtectedSecret& RememberedCredentials::deviceSealer() {
    return Device::current().single<DeviceSealer>().secret;
}

// A store at "save/prefs.json" gets "save/prefs.key"; only the last extension is replaced. A store
// without a path gives an empty path.
std::filesystem::path RememberedCredentials::keyFileFor(const PreferenceStore& preferences) {
    if (!preferences.path()) return {};
    std::filesystem::path file = *preferences.path();
    return file.parent_path() / (file.stem().string() + ".key");
}

std::optional<Credentials> RememberedCredentials::load(PreferenceStore& preferences, ProtectedSecret& sealer) {
    if (!preferences.hasKey(EmailKey)) return std::nullopt;
    Credentials credentials;
    credentials.email = preferences.getString(EmailKey);
    auto revealed = sealer.reveal(preferences.getString(PasswordKey));
    // The stored entries are left as they are when the password does not open; only the caller
    // goes without credentials.
    if (!revealed) {
        log("Remembered password could not be opened");
        return std::nullopt;
    }
    credentials.password = std::move(revealed->secret);
    // The rewrite is saved here because a caller that only loads has no reason to save. An empty
    // password is not rewritten.
    if (revealed->wasClearText && !credentials.password.empty()) {
        if (auto sealed = sealer.protect(credentials.password)) {
            preferences.setString(PasswordKey, *sealed);
            preferences.save();
        }
    }
    return credentials;
}

void RememberedCredentials::store(PreferenceStore& preferences, ProtectedSecret& sealer,
                                  const Credentials& credentials) {
    // The address stays even when the password cannot be protected. The old password must then go,
    // as it may belong to another account.
    preferences.setString(EmailKey, credentials.email);
    if (auto sealed = sealer.protect(credentials.password)) {
        preferences.setString(PasswordKey, *sealed);
    } else {
        // Better to ask for the password again than to keep it readable.
        preferences.deleteKey(PasswordKey);
        log("Password not remembered: no device key");
    }
}

}  // namespace ludo
