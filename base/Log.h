// The developer log: free-text lines without levels. Lines go to every attached sink; with no
// sink attached they go to standard error when LUDO_LOG is set, and nowhere otherwise, so tests
// and simulations stay quiet unless asked.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ludo {

void log(std::string_view line);
// Whether a line logged now goes anywhere. Code that logs from a hot path builds its line only
// then: most runs attach no sink, and the text would be thrown away.
bool logHeard();

// Attaches a sink for as long as the object lives. Tests use it to assert on log lines.
class LogSink {
public:
    explicit LogSink(std::function<void(std::string_view)> sink);
    ~LogSink();
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;

private:
    std::size_t id_;
};

// A sink that keeps every line, for tests.
class LogCapture {
public:
    LogCapture();
    const std::vector<std::string>& lines() const { return lines_; }
    // Number of lines that contain the given text.
    int count(std::string_view text) const;
    bool contains(std::string_view text) const { return count(text) > 0; }
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    LogSink sink_;
};

}  // namespace ludo
