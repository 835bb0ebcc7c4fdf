// libsodium secretbox under a device key read from (or written to) an owner-only file.
#include "online/ProtectedSecret.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/Log.h"

namespace ludo {

namespace {

// The static runs sodium_init once, even with several threads. It returns 1 when the library was
// already initialised, hence the test for >= 0. A failure is remembered for the rest of the
// process.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<std::vector<unsigned char>> readKeyFile(const std::filesystem::path& path) {
    // O_NOFOLLOW makes the open fail when the path itself is a symbolic link.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::vector<unsigned char> key(crypto_secretbox_KEYBYTES);
    // Only a regular file of exactly the key size, 32 bytes, is accepted; a shorter or longer one
    // is refused. The checks use the open descriptor, so they concern the very file being read.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              st.st_size == static_cast<off_t>(key.size()) &&
              ::read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    // Someone widened the file's permissions: narrow them again rather than refuse the key.
    if (ok && (st.st_mode & 077)) ::fchmod(fd, 0600);
    ::close(fd);
    if (!ok) return std::nullopt;
    return key;
}

std::optional<std::vector<unsigned char>> createKeyFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // O_EXCL lets only one of two concurrent starts create the file. The loser gets nothing here
    // and deviceKey then reads the winner's key.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::nullopt;
    std::vector<unsigned char> key(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(key.data());
    // The key must be on disk before anything is sealed with it, or a crash could leave sealed
    // values without their key.
    bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
              ::fsync(fd) == 0;
    ::close(fd);
    // A partial file would be refused by readKeyFile and would also block the next exclusive
    // creation, so it is removed.
    if (!ok) {
        ::unlink(path.c_str());
        return std::nullopt;
    }
    return key;
}

}  // namespace

ProtectedSecret::ProtectedSecret(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}

bool ProtectedSecret::isProtected(std::string_view stored) {
    // substr stops at the end of a short string, so an empty value or "sb" simply compares
    // unequal.
    return stored.substr(0, kPrefix.size()) == kPrefix;
}

std::optional<std::vector<unsigned char>> ProtectedSecret::deviceKey() {
    if (key_) return key_;
    if (!sodiumReady()) return std::nullopt;
    // Values sealed under this key can be opened only by this object, or a copy holding the key.
    if (keyFile_.empty()) {
        key_.emplace(crypto_secretbox_KEYBYTES);
        crypto_secretbox_keygen(key_->data());
        return key_;
    }
    key_ = readKeyFile(keyFile_);
    // A key file that exists but cannot be used is never replaced, since a new key would make
    // every value sealed earlier unreadable.
    if (!key_ && !std::filesystem::exists(keyFile_)) key_ = createKeyFile(keyFile_);
    // A concurrent first start may have written the file between the two attempts.
    if (!key_) key_ = readKeyFile(keyFile_);
    if (!key_) log("Device key unavailable: " + keyFile_.string());
    return key_;
}

std::optional<std::string> ProtectedSecret::protect(std::string_view secret) {
    auto key = deviceKey();
    if (!key) return std::nullopt;
    // Nonce, tag and ciphertext share one buffer: a 10-byte secret takes 24 + 16 + 10 = 50 bytes,
    // which become 68 base64 characters.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      secret.size());
    unsigned char* nonce = sealed.data();
    // Each call needs a fresh nonce, because repeating one under the same key breaks the cipher's
    // secrecy.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                          nonce, key->data());
    std::string text(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts a closing NUL, which must not end up in the stored text.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return std::string(kPrefix) + text;
}

std::optional<ProtectedSecret::Revealed> ProtectedSecret::reveal(std::string_view stored) {
    if (!isProtected(stored)) return Revealed{std::string(stored), true};
    if (!sodiumReady()) return std::nullopt;
    std::string_view encoded = stored.substr(kPrefix.size());
    if (encoded.empty()) return std::nullopt;
    // Decoded data is never longer than its base64 text, so this size suffices.
    std::vector<unsigned char> sealed(encoded.size());
    std::size_t length = 0;
    // With no end pointer given, trailing characters that are not base64 also count as failure.
    // The length check keeps the subtraction below from wrapping; exactly 40 bytes is a valid
    // empty secret.
    if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr,
                          &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    auto key = deviceKey();
    if (!key) return std::nullopt;
    std::string secret(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // The tag is verified first, so a wrong key or a single altered byte gives nothing rather than
    // garbage.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()),
                                   sealed.data() + crypto_secretbox_NONCEBYTES,
                                   length - crypto_secretbox_NONCEBYTES, sealed.data(),
                                   key->data()) != 0)
        return std::nullopt;
    return Revealed{std::move(secret), false};
}

}  // namespace ludo
