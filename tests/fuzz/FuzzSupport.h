// Shared pieces of the fuzz targets: the entry point's signature, a check that turns a broken
// property into a crash the fuzzer reports (with the line), and a reader that takes a few typed
// values off the front of an input before the rest is handed to a parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace ludo::fuzz {

[[noreturn]] inline void broken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Consumes the input from the front; every read is safe on an exhausted input.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : rest_(asText(data, size)) {}

    bool empty() const { return rest_.empty(); }
    std::uint8_t byte() {
        if (rest_.empty()) return 0;
        auto b = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }
    std::int32_t int32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
        std::int32_t out;
        std::memcpy(&out, &v, sizeof out);
        return out;
    }
    // Up to the next '\n' (dropped), or everything that is left.
    std::string_view line() {
        auto cut = rest_.find('\n');
        auto out = rest_.substr(0, cut);
        rest_.remove_prefix(cut == std::string_view::npos ? rest_.size() : cut + 1);
        return out;
    }
    std::string_view rest() {
        auto out = rest_;
        rest_ = {};
        return out;
    }

private:
    std::string_view rest_;
};

}  // namespace ludo::fuzz

#define LUDO_FUZZ_CHECK(cond) \
    do { \
        if (!(cond)) ::ludo::fuzz::broken(#cond, __FILE__, __LINE__); \
    } while (0)
