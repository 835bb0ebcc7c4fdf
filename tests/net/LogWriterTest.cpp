// The server log: lines from many threads arrive whole, each with its time, none lost or mixed;
// and a line a flood repeats is written at most once an interval, with the count left out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "server/net/LogThrottle.h"
#include "server/net/LogWriter.h"

namespace ludo::server {
namespace {

TEST(LogWriter, LinesOfManyThreadsArriveWholeAndStamped) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string received;
    std::thread reader([&] {
        char chunk[65536];
        for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) received.append(chunk, static_cast<std::size_t>(n));
    });
    const int threads = 8;
    const int lines = 500;
    {
        LogWriter writer(fds[1], threads * lines);
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([&writer, t] {
                // Long lines too: a pipe keeps only writes up to 4 KiB in one piece.
                for (int i = 0; i < lines; ++i)
                    writer.write("thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                                 std::string(static_cast<std::size_t>((i * 37) % 9000), static_cast<char>('a' + t)));
            });
        }
        for (auto& w : writers) w.join();
    }
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);

    // The regex sees only the head of a line: std::regex recurses once per repeated character,
    // and a run of 9,000 letters overflows the stack of an instrumented build.
    const std::regex shape(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z thread (\d) line (\d+))");
    std::set<std::pair<int, int>> seen;
    std::istringstream in(received);
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(" line ");
        const std::size_t run = at == std::string::npos ? at : line.find(' ', at + 6);
        ASSERT_NE(run, std::string::npos) << line.substr(0, 120);
        std::smatch m;
        const std::string head = line.substr(0, run);
        ASSERT_TRUE(std::regex_match(head, m, shape)) << line.substr(0, 120);
        int t = std::stoi(m[1]);
        int i = std::stoi(m[2]);
        EXPECT_EQ(line.substr(run + 1), std::string(static_cast<std::size_t>((i * 37) % 9000), static_cast<char>('a' + t)));
        seen.emplace(t, i);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads * lines));
}

TEST(LogThrottle, ARepeatedLineGoesOutOnceAnIntervalWithTheCountLeftOut) {
    LogThrottle throttle(std::chrono::seconds(1));
    auto t0 = LogThrottle::Clock::now();
    EXPECT_EQ(throttle.pass("Accept failed", t0), "Accept failed");
    for (int i = 1; i <= 5; ++i) EXPECT_FALSE(throttle.pass("Accept failed", t0 + std::chrono::milliseconds(100 * i)));
    EXPECT_EQ(throttle.pass("Accept failed", t0 + std::chrono::milliseconds(1100)),
              "Accept failed (5 more like it not logged)");
    EXPECT_EQ(throttle.pass("Accept failed", t0 + std::chrono::milliseconds(2200)), "Accept failed");
}

}  // namespace
}  // namespace ludo::server
