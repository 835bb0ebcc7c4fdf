// One writer thread for the server log.
#include "server/net/LogWriter.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace ludo::server {

// The thread starts inside the initializer list and uses the other members at once, so thread_ has
// to stay the last member declared: members are built in declaration order.
LogWriter::LogWriter(int fd, std::size_t maxWaiting) : fd_(fd), maxWaiting_(maxWaiting), thread_([this] { loop(); }) {}

LogWriter::~LogWriter() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the change cannot fall between the writer's check of its
        // condition and its going to sleep; the notify would then be lost and join would wait
        // forever.
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

std::string LogWriter::timestamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[40];
    std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // The fraction is written over the terminator strftime left at position n: 1500 ms after the
    // epoch becomes second 1 followed by ".500Z".
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms % 1000));
    return text;
}

void LogWriter::write(std::string_view line) {
    // Stamped and joined before the lock is taken, so the time is that of the call and the mutex
    // is held only for the push.
    std::string stamped = timestamp(std::chrono::system_clock::now());
    stamped += ' ';
    stamped += line;
    stamped += '\n';
    {
        std::lock_guard lock(mutex_);
        if (waiting_.size() >= maxWaiting_) {
            ++dropped_;
            return;
        }
        waiting_.push_back(std::move(stamped));
    }
    wake_.notify_one();
}

void LogWriter::loop() {
    auto writeAll = [this](const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // nowhere to write: the lines are lost, the server goes on
            done += static_cast<std::size_t>(n);
        }
    };
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        // Stopping alone does not end the loop: lines still waiting are taken and written first,
        // and the next pass finds the queue empty.
        if (waiting_.empty() && stopping_) return;
        std::deque<std::string> batch;
        batch.swap(waiting_);
        std::size_t dropped = dropped_;
        dropped_ = 0;
        lock.unlock();
        // Lines are joined and written together; each stays whole.
        std::string text;
        for (auto& line : batch) text += line;
        if (dropped > 0) {
            // The note follows the batch because lines are dropped only once the queue is full, so
            // the dropped ones came after those in this batch.
            text += timestamp(std::chrono::system_clock::now()) + " (" + std::to_string(dropped) +
                    " log lines dropped: the log could not keep up)\n";
        }
        writeAll(text);
        lock.lock();
    }
}

}  // namespace ludo::server
