// Protection of a secret kept in the preference store (the remembered e-mail password): sealed
// with a random device key that lives in an owner-only file of the device's data directory, so
// the preference file alone never reveals it.
//
//   stored form: "sb1:" base64( nonce (24 bytes) | secretbox ciphertext )
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ludo {

class ProtectedSecret {
public:
    // The key file is created (mode 0600) on first use when it does not exist. An empty path
    // keeps a random key in memory only (a device whose preferences are not persisted).
    explicit ProtectedSecret(std::filesystem::path keyFile);

    static constexpr std::string_view kPrefix = "sb1:";
    static bool isProtected(std::string_view stored);

    // Nothing when no device key can be read or made.
    std::optional<std::string> protect(std::string_view secret);

    struct Revealed {
        std::string secret;
        bool wasClearText = false;  // the stored value predates protection
    };
    // A protected value is opened with the device key; any other value is taken as clear text
    // as it stands. Nothing when a protected value cannot be opened (key lost or value damaged).
    std::optional<Revealed> reveal(std::string_view stored);

    const std::filesystem::path& keyFile() const { return keyFile_; }

private:
    std::optional<std::vector<unsigned char>> deviceKey();

    std::filesystem::path keyFile_;
    std::optional<std::vector<unsigned char>> key_;
};

}  // namespace ludo
