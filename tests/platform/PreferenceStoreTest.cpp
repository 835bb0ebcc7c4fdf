// The preference file: round trip, damaged files and saves interrupted part way.
#include <gtest/gtest.h>

#include <fstream>

#include "base/Log.h"
#include "platform/PreferenceStore.h"

namespace ludo {
namespace {
namespace fs = std::filesystem;

// Runs a PreferenceStore against real files in a temporary directory and checks what a second
// store reads back. SetUp clears leftovers and picks the path, write plants a file with chosen
// content, and TearDown removes the directory. A store loads its file when it is built and may
// save again when it is destroyed, so the tests use inner blocks to end one store before opening
// the next.
struct PreferenceFile : ::testing::Test {
    fs::path dir;
    fs::path file;
    void SetUp() override {
        // The process id and test name keep tests running at the same time out of each other's
        // files.
        dir = fs::temp_directory_path() /
              ("ludo-prefs-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        // The directories are not created here, so the first save has to make them.
        file = dir / "sub" / "preferences-device.json";
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& body) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << body;
    }
};

TEST_F(PreferenceFile, EntriesSurviveSaveAndReload) {
    {
        PreferenceStore p(file);
        p.setInt("EnableVibrations", 1);
        p.setString("LoggedType", "Guest");
        // Quotes, a semicolon and a two-byte letter check that text is escaped on writing and
        // restored on reading.
        p.setString("GuestPlayerName", "Zoë \"x\";y");
        p.setInt("gone", 5);
        p.deleteKey("gone");
        ASSERT_TRUE(p.save());
    }
    PreferenceStore q(file);
    EXPECT_EQ(q.getInt("EnableVibrations"), 1);
    EXPECT_EQ(q.getString("LoggedType"), "Guest");
    EXPECT_EQ(q.getString("GuestPlayerName"), "Zoë \"x\";y");
    EXPECT_FALSE(q.hasKey("gone"));
    EXPECT_EQ(q.getInt("absent"), 0);
    EXPECT_EQ(q.getInt("LoggedType", 7), 7) << "a text read as an integer gives the fallback";
    EXPECT_EQ((fs::status(file).permissions() & fs::perms::others_read), fs::perms::none);

    q.deleteAll();
    q.save();
    EXPECT_FALSE(PreferenceStore(file).hasKey("LoggedType"));
}

TEST_F(PreferenceFile, DamagedFileGivesEmptyStoreAndOneLine) {
    const std::string bodies[] = {
        "",
        "{\"format\":1,\"int\":{\"a\":1}",              // cut short
        "\x89PNG garbage\xff\xfe",
        "[1,2,3]",
        "{\"format\":2,\"int\":{}}",                    // a format this build does not know
        "{\"format\":1,\"int\":{\"a\":\"one\"}}",
        "{\"format\":1,\"int\":{\"a\":99999999999}}",   // beyond an int
        "{\"format\":1,\"text\":{\"a\":5}}",
    };
    for (const auto& body : bodies) {
        write(body);
        // A new capture for each body makes the count of one line apply to that body alone.
        LogCapture cap;
        PreferenceStore p(file);
        EXPECT_FALSE(p.hasKey("a")) << body;
        EXPECT_EQ(cap.lines().size(), 1u) << body;
        p.setInt("after", 1);  // still usable, and the next save replaces the damage
        EXPECT_TRUE(p.save());
        EXPECT_EQ(PreferenceStore(file).getInt("after"), 1) << body;
    }
}

TEST_F(PreferenceFile, MissingOrUnreadableFileIsEmpty) {
    {
        LogCapture cap;
        PreferenceStore p(file);
        EXPECT_FALSE(p.hasKey("LoggedType"));
        EXPECT_EQ(cap.count("Preferences"), 1);
    }
    // A directory at the file's own path makes reading fail, and saving too, since a file cannot
    // replace it.
    fs::create_directories(file);  // something that cannot be read as a file
    LogCapture cap;
    PreferenceStore p(file);
    EXPECT_FALSE(p.hasKey("LoggedType"));
    EXPECT_EQ(cap.count("cannot read"), 1);
    p.setInt("x", 1);
    EXPECT_FALSE(p.save()) << "fails with a log line, never a crash";
    EXPECT_EQ(cap.count("saving"), 1);
}

TEST_F(PreferenceFile, InterruptedSaveLeavesPreviousFileWhole) {
    {
        PreferenceStore p(file);
        p.setString("unique_identifier", "first");
        ASSERT_TRUE(p.save());
        p.setString("unique_identifier", "second");
        p.setInt("GamesPlayed", 9);
        p.failNextSaveAfter(10);
        EXPECT_FALSE(p.save());
        EXPECT_TRUE(fs::exists(file.string() + ".tmp")) << "the crash leaves its partial temporary file";
        // Without this, leaving the block would store "second" and the check for "first" below
        // would fail.
        p.failNextSaveAfter(0);  // and the destructor's save dies too
    }
    PreferenceStore q(file);
    EXPECT_EQ(q.getString("unique_identifier"), "first");
    EXPECT_FALSE(q.hasKey("GamesPlayed"));
    q.setInt("GamesPlayed", 1);
    ASSERT_TRUE(q.save()) << "a leftover temporary file does not block the next save";
    // A completed save leaves no temporary file behind, not even the one from the interrupted
    // save.
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    EXPECT_EQ(PreferenceStore(file).getInt("GamesPlayed"), 1);
}

TEST_F(PreferenceFile, DefaultLocationFollowsTheEnvironment) {
    ::setenv("LUDO_DATA_DIR", dir.c_str(), 1);
    // The space, both slashes and both dots each become an underscore, so the id stays one file
    // name and cannot climb out of the directory.
    EXPECT_EQ(PreferenceStore::defaultFile("phone 1/../x"), dir / "preferences-phone_1____x.json");
    ::unsetenv("LUDO_DATA_DIR");
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    // The first variable names the directory itself, while this one names a base to which "ludo"
    // is added.
    EXPECT_EQ(PreferenceStore::defaultDirectory(), fs::path("/xdg/ludo"));
    ::unsetenv("XDG_DATA_HOME");
}

TEST(PreferenceStore, InMemoryStoreWritesNothing) {
    PreferenceStore p;
    p.setInt("SoundsKey", 1);
    // With no path there is nothing to write, and that counts as success.
    EXPECT_TRUE(p.save());
    EXPECT_EQ(p.getInt("SoundsKey"), 1);
    EXPECT_FALSE(p.path());
}

}  // namespace
}  // namespace ludo
