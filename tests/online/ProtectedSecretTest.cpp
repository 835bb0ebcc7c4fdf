// The remembered password: sealed under an owner-only device key, clear text migrated.
#include "online/ProtectedSecret.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "online/RememberedCredentials.h"
#include "platform/PreferenceStore.h"

namespace ludo {
namespace {

// Checks that a password sealed under a key file can be read back later, that altered values and
// values sealed under another key are refused, and that a clear text password is sealed when it is
// loaded. Each test keeps its key and preference files in a directory of its own, named after the
// process and the test and removed at the end. ProtectedSecret objects made on the same key file
// can open each other's values.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("ludo-secret-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left by an interrupted run could hold an old key file, so it is emptied
        // first.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(ProtectedSecret, SealsUnderAnOwnerOnlyKeyThatSurvivesRestarts) {
    TempDir dir;
    auto keyFile = dir.path / "device.key";
    std::string sealed;
    {
        // This object is gone before the next one is made, so the later reveal must get the key
        // from the file and not from memory.
        ProtectedSecret secret(keyFile);
        auto protectedValue = secret.protect("hunter22");
        ASSERT_TRUE(protectedValue);
        sealed = *protectedValue;
    }
    EXPECT_EQ(sealed.find("hunter22"), std::string::npos);
    EXPECT_TRUE(ProtectedSecret::isProtected(sealed));
    struct stat st {};
    ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ProtectedSecret restarted(keyFile);
    auto revealed = restarted.reveal(sealed);
    ASSERT_TRUE(revealed);
    EXPECT_EQ(revealed->secret, "hunter22");
    EXPECT_FALSE(revealed->wasClearText);

    // Two seals of one password differ (fresh nonce), so equal passwords are not visible.
    EXPECT_NE(*restarted.protect("hunter22"), *restarted.protect("hunter22"));
}

TEST(ProtectedSecret, DamagedOrForeignValuesDoNotOpen) {
    TempDir dir;
    ProtectedSecret secret(dir.path / "a.key");
    ProtectedSecret other(dir.path / "b.key");
    std::string sealed = *secret.protect("pw123456");
    std::string flipped = sealed;
    // The replacement differs from the old character in both branches. Base64 padding takes at
    // most the last two places, so the third from the end is data.
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(secret.reveal(flipped));
    // This value and the next keep the prefix of a sealed one, so they must fail and not be handed
    // back as clear text.
    EXPECT_FALSE(secret.reveal("sb1:not base64!"));
    EXPECT_FALSE(secret.reveal("sb1:"));
    EXPECT_FALSE(other.reveal(sealed));
}

TEST(RememberedCredentials, ClearTextPasswordIsReadThenWrittenBackSealed) {
    TempDir dir;
    PreferenceStore prefs(dir.path / "device.json");
    ProtectedSecret sealer(RememberedCredentials::keyFileFor(prefs));
    prefs.setString("email_account", "ann@example.com");
    prefs.setString("password", "plain-old");
    auto loaded = RememberedCredentials::load(prefs, sealer);
    ASSERT_TRUE(loaded);
    // Loading returns the old password and, in the same call, replaces the stored text with its
    // sealed form.
    EXPECT_EQ(loaded->password, "plain-old");
    EXPECT_TRUE(ProtectedSecret::isProtected(prefs.getString("password")));
    // The file is read directly, because the store could answer from memory while the clear text
    // was still on disk.
    std::ifstream file(dir.path / "device.json");
    std::string onDisk((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(onDisk.find("plain-old"), std::string::npos);
    // The second load goes through the sealed value and must give the same password as the first.
    EXPECT_EQ(RememberedCredentials::load(prefs, sealer)->password, "plain-old");

    RememberedCredentials::store(prefs, sealer, {"bob@example.com", "n3w-secret"});
    EXPECT_EQ(prefs.getString("email_account"), "bob@example.com");
    EXPECT_EQ(prefs.getString("password").find("n3w-secret"), std::string::npos);
    EXPECT_EQ(RememberedCredentials::load(prefs, sealer)->password, "n3w-secret");

    PreferenceStore fresh;
    // A store with no saved account gives no credentials at all, not empty ones.
    EXPECT_FALSE(RememberedCredentials::load(fresh, sealer));
}

}  // namespace
}  // namespace ludo
