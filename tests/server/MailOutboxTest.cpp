// The mail outbox: one complete file per message, no header injection, relay not configured.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/core/MailOutbox.h"

namespace ludo::core {
namespace {

// The outbox gets a directory of its own, two good messages and two bad ones. Reading the
// directory back shows that each accepted send left one whole .eml file and each refused one left
// nothing.
TEST(DirectoryMailOutbox, WritesOneCompleteFilePerMessage) {
    auto dir = std::filesystem::temp_directory_path() /
               ("ludo-mail-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // The random seed can repeat between runs, and a failed ASSERT skips the cleanup at the end,
    // so old files may still be here and would upset the count of two.
    std::filesystem::remove_all(dir);
    DirectoryMailOutbox outbox((dir / "outbox").string());
    ASSERT_TRUE(outbox.send({"ann@example.org", "Password reset", "code 1"}).ok());
    ASSERT_TRUE(outbox.send({"bob@example.org", "Password reset", "code 2"}).ok());
    // A line break in the recipient or the subject would let the rest pass as a header of its own.
    // CRLF and a bare LF are both tried.
    EXPECT_FALSE(outbox.send({"ann@example.org\r\nBcc: all@example.org", "x", "y"}).ok());
    EXPECT_FALSE(outbox.send({"ann@example.org", "x\nBcc: all@example.org", "y"}).ok());

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "outbox")) {
        EXPECT_EQ(entry.path().extension(), ".eml");  // no half-written temporary left behind
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        files.push_back(text.str());
    }
    ASSERT_EQ(files.size(), 2u);
    // Directory order is unspecified, so the texts are sorted: "To: ann" comes before "To: bob".
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files[0], "To: ann@example.org\r\nSubject: Password reset\r\n\r\ncode 1");
    std::filesystem::remove_all(dir);
}

TEST(SmtpRelayOutbox, RefusesUntilConfigured) {
    SmtpRelayOutbox relay;
    // The relay reports an error here instead of ok, so a caller can tell that the message did not
    // go out.
    auto status = relay.send({"ann@example.org", "s", "b"});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, ErrorCode::NotConfigured);
}

}  // namespace
}  // namespace ludo::core
