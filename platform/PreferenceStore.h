// The device's persistent key/value preferences: integer and text entries. One JSON file per
// device, written only by save() (and on destruction when changed), atomically: a temporary file
// in the same directory is written, flushed to disk and renamed over the old one, so a crash
// during a save leaves the previous file whole. A missing, unreadable or damaged file gives an
// empty store and one log line. A store made without a path lives in memory only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ludo {

class PreferenceStore {
public:
    PreferenceStore();  // in memory; save() writes nothing
    explicit PreferenceStore(std::filesystem::path file);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The user's data directory: LUDO_DATA_DIR, else $XDG_DATA_HOME/ludo, else
    // ~/.local/share/ludo.
    static std::filesystem::path defaultDirectory();
    // The file of the named device in the data directory.
    static std::filesystem::path defaultFile(std::string_view deviceName);

    // An absent key, or one holding the other kind, reads as the fallback.
    int getInt(std::string_view key, int fallback = 0) const;
    std::string getString(std::string_view key, std::string fallback = {}) const;
    void setInt(std::string_view key, int value);
    void setString(std::string_view key, std::string value);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Writes the file; returns whether it was written (always true in memory).
    bool save();
    bool dirty() const { return dirty_; }
    const std::optional<std::filesystem::path>& path() const { return path_; }

    using Entries = std::map<std::string, std::variant<int, std::string>, std::less<>>;
    // The entries of a file's text, or nothing when it is not a whole, well-formed file.
    static std::optional<Entries> parse(std::string_view text);
    static std::string serialize(const Entries& entries);

    // Makes the next save stop after writing this many bytes of the temporary file, as a crash
    // would: nothing is renamed and the temporary file is left behind. For tests.
    void failNextSaveAfter(std::size_t bytes) { faultAfter_ = bytes; }

private:
    void load();

    std::optional<std::filesystem::path> path_;
    Entries entries_;
    bool dirty_ = false;
    std::optional<std::size_t> faultAfter_;
};

}  // namespace ludo
