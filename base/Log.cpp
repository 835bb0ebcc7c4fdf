// The developer log and its sinks.
#include "base/Log.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace ludo {
namespace {

// Ids start at 1 and are never reused, so a sink that detaches can remove no entry but its own.
struct Sinks {
    std::vector<std::pair<std::size_t, std::function<void(std::string_view)>>> list;
    std::size_t next = 1;
};

// Built on first use, inside the first LogSink's constructor at the latest, so the list outlives
// even a static LogSink that still has to detach from it.
Sinks& sinks() {
    static Sinks s;
    return s;
}

bool logToStderr() {
    // Read once: setting LUDO_LOG after the first call changes nothing. An empty value counts as
    // set.
    static const bool on = std::getenv("LUDO_LOG") != nullptr;
    return on;
}

}  // namespace

void log(std::string_view line) {
    auto& s = sinks();
    if (s.list.empty()) {
        if (logToStderr()) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        return;
    }
    // Copy so a sink may attach or detach others while we deliver.
    auto list = s.list;
    for (auto& [id, fn] : list) fn(line);
}

bool logHeard() { return !sinks().list.empty() || logToStderr(); }

LogSink::LogSink(std::function<void(std::string_view)> sink) : id_(sinks().next++) {
    sinks().list.emplace_back(id_, std::move(sink));
}

LogSink::~LogSink() {
    auto& l = sinks().list;
    for (auto it = l.begin(); it != l.end(); ++it) {
        if (it->first == id_) {
            l.erase(it);
            break;
        }
    }
}

// lines_ is declared before sink_, so it exists before the sink attaches and until it has
// detached.
LogCapture::LogCapture() : sink_([this](std::string_view line) { lines_.emplace_back(line); }) {}

int LogCapture::count(std::string_view text) const {
    int n = 0;
    for (const auto& l : lines_) n += l.find(text) != std::string::npos;
    return n;
}

}  // namespace ludo
