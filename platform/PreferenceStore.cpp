// Loading and atomically saving the preference file.
#include "platform/PreferenceStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/Log.h"

namespace ludo {
namespace fs = std::filesystem;

namespace {
// Keeps the entries in a map and moves them between memory and one JSON file. A store given a path
// fills the map once, through load() and parse(); getters and setters then touch only the map, and
// setters raise dirty_. save() turns the whole map into text and replaces the file in one rename,
// and the destructor calls it when dirty_ is still set. Without a path nothing reaches the disk.
constexpr int kFormat = 1;

// write() may accept fewer bytes than asked, so the loop advances past what was taken and
// continues until nothing is left. A signal that interrupts a write before any byte went out
// (EINTR) is retried; other errors end it with false.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Renaming changes the directory, not the file, so the directory needs its own fsync for the new
// name to survive a power loss.
bool syncDirectory(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
}  // namespace

PreferenceStore::PreferenceStore() = default;

PreferenceStore::PreferenceStore(fs::path file) : path_(std::move(file)) { load(); }

PreferenceStore::~PreferenceStore() {
    // A failed save() leaves dirty_ set, so changes it could not write get one more attempt here.
    if (dirty_ && path_) save();
}

fs::path PreferenceStore::defaultDirectory() {
    // A variable that is set but empty counts as absent, and the next choice is tried.
    if (const char* d = std::getenv("LUDO_DATA_DIR"); d && *d) return fs::path(d);
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "ludo";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local" / "share" / "ludo";
    return fs::path(".") / "ludo-data";
}

fs::path PreferenceStore::defaultFile(std::string_view deviceName) {
    std::string safe;
    // The name becomes part of a file name, so characters such as '/' or a space turn into '_':
    // "Ann's PC" gives preferences-Ann_s_PC.json. The cast is needed because isalnum is undefined
    // for negative char values.
    for (char c : deviceName) safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    if (safe.empty()) safe = "device";
    return defaultDirectory() / ("preferences-" + safe + ".json");
}

void PreferenceStore::load() {
    entries_.clear();
    std::error_code ec;
    if (!fs::exists(*path_, ec)) {
        log("Preferences: no file at " + path_->string() + ", starting empty");
        return;
    }
    std::ifstream in(*path_, std::ios::binary);
    std::stringstream buf;
    // A directory can be opened as a stream on some platforms, so it is ruled out separately
    // before reading.
    if (in.is_open() && !fs::is_directory(*path_, ec)) buf << in.rdbuf();
    if (!in.is_open() || fs::is_directory(*path_, ec) || in.bad()) {
        log("Preferences: cannot read " + path_->string() + ", starting empty");
        return;
    }
    // entries_ is assigned only from a complete parse, so a damaged file never leaves half its
    // entries. dirty_ stays false, so the file on disk is untouched until something changes or
    // save() is called.
    auto loaded = parse(buf.str());
    if (!loaded) {
        log("Preferences: damaged file " + path_->string() + ", starting empty");
        return;
    }
    entries_ = std::move(*loaded);
}

std::optional<PreferenceStore::Entries> PreferenceStore::parse(std::string_view text) {
    // The last argument turns exceptions off: bad syntax comes back as a discarded value, tested
    // next.
    auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_number_integer() || format->get<std::int64_t>() != kFormat)
        return std::nullopt;
    Entries loaded;
    if (auto ints = doc.find("int"); ints != doc.end()) {
        if (!ints->is_object()) return std::nullopt;
        for (auto it = ints->begin(); it != ints->end(); ++it) {
            // One bad entry rejects the whole text rather than being skipped.
            if (!it->is_number_integer()) return std::nullopt;
            // Unsigned numbers above the signed range read as negative; compare both ways.
            if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
                return std::nullopt;
            const auto v = it->get<std::int64_t>();
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
            loaded[it.key()] = static_cast<int>(v);
        }
    }
    if (auto texts = doc.find("text"); texts != doc.end()) {
        if (!texts->is_object()) return std::nullopt;
        for (auto it = texts->begin(); it != texts->end(); ++it) {
            if (!it->is_string()) return std::nullopt;
            // Texts are read after the integers, so a key found in both sections ends up as text.
            loaded[it.key()] = it->get<std::string>();
        }
    }
    return loaded;
}

std::string PreferenceStore::serialize(const Entries& entries) {
    // Both sections are created up front, so they appear as empty objects even when no entry is of
    // that kind.
    nlohmann::json doc = {{"format", kFormat}, {"int", nlohmann::json::object()}, {"text", nlohmann::json::object()}};
    for (auto& [k, v] : entries) {
        if (auto* i = std::get_if<int>(&v))
            doc["int"][k] = *i;
        else
            doc["text"][k] = std::get<std::string>(v);
    }
    // Invalid UTF-8 in a text is replaced rather than failing the whole save.
    return doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

int PreferenceStore::getInt(std::string_view key, int fallback) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return fallback;
    // get_if gives null when the entry holds a text, which leads to the fallback instead of an
    // exception.
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
}

std::string PreferenceStore::getString(std::string_view key, std::string fallback) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return fallback;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : fallback;
}

void PreferenceStore::setInt(std::string_view key, int value) {
    // Replaces the value whatever its kind was, so a key holds either a number or a text, not
    // both.
    entries_.insert_or_assign(std::string(key), value);
    dirty_ = true;
}

void PreferenceStore::setString(std::string_view key, std::string value) {
    entries_.insert_or_assign(std::string(key), std::move(value));
    dirty_ = true;
}

bool PreferenceStore::hasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

void PreferenceStore::deleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    entries_.erase(it);
    dirty_ = true;
}

void PreferenceStore::deleteAll() {
    if (!entries_.empty()) dirty_ = true;
    entries_.clear();
}

bool PreferenceStore::save() {
    if (!path_) {
        dirty_ = false;
        return true;
    }
    const std::string body = serialize(entries_);

    // A bare file name has an empty parent, which could not be opened for the directory sync; "."
    // stands for it.
    const fs::path dir = path_->parent_path().empty() ? fs::path(".") : path_->parent_path();
    std::error_code ec;
    // An error here is not examined: if the directory is still missing, opening the temporary file
    // fails and reports it.
    fs::create_directories(dir, ec);
    const fs::path tmp = fs::path(path_->string() + ".tmp");
    // The file holds login keys: readable by the user only.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        log("Preferences: cannot write " + tmp.string() + ": " + std::strerror(errno));
        return false;
    }
    if (faultAfter_) {
        // Stand-in for a crash in the middle of the write: part of the data, then nothing.
        std::size_t n = std::min(*faultAfter_, body.size());
        // Cleared before the write, so just one save is cut short; dirty_ stays set and the next
        // save writes everything.
        faultAfter_.reset();
        writeAll(fd, body.data(), n);
        ::close(fd);
        return false;
    }
    // The data must be on disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    bool ok = writeAll(fd, body.data(), body.size()) && ::fsync(fd) == 0;
    // close() stands first so that the descriptor is released even when the write failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), path_->c_str()) != 0) {
        log("Preferences: saving " + path_->string() + " failed: " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    syncDirectory(dir);
    dirty_ = false;
    return true;
}

}  // namespace ludo
