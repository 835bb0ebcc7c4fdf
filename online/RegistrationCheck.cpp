// E-mail pattern compiled once with PCRE2 (conditional groups and look-behind are needed).
#define PCRE2_CODE_UNIT_WIDTH 8
#include "online/RegistrationCheck.h"

#include <pcre2.h>

#include <memory>

#include "base/Assert.h"

namespace ludo {

namespace {

// Raw strings keep every backslash of the pattern as written.
constexpr std::string_view kStated =
    R"EMAIL(^(?(")(".+?(?<!\\)"@)|(([0-9a-z]((\.(?!\.))|[-!#\$%&'\*\+/=\?\^`\{\}\|~\w])*)(?<=[0-9a-z])@))(?(\[)(\[(\d{1,3}\.){3}\d{1,3}\])|(([0-9a-z][-\w]*[0-9a-z]*\.)+[a-z0-9][\-a-z0-9]{0,22}[a-z0-9]))$)EMAIL";
constexpr std::string_view kExplicit =
    R"EMAIL(^(?(?=")(".+?(?<!\\)"@)|(([0-9a-z]((\.(?!\.))|[-!#\$%&'\*\+/=\?\^`\{\}\|~\w])*)(?<=[0-9a-z])@))(?(?=\[)(\[(\d{1,3}\.){3}\d{1,3}\])|(([0-9a-z][-\w]*[0-9a-z]*\.)+[a-z0-9][\-a-z0-9]{0,22}[a-z0-9]))$)EMAIL";

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

const pcre2_code* emailCode() {
    static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // UTF and UCP: letters and digits of every script count for \w and \d, as typed on a
        // phone keyboard; no ignore-case, so upper-case letters where the pattern wants
        // [a-z] fail.
        pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kExplicit.data()),
                                      kExplicit.size(), PCRE2_UTF | PCRE2_UCP, &error, &offset,
                                      nullptr);
        LUDO_ASSERT(c != nullptr, "the e-mail pattern must compile; check its escapes");
        return std::unique_ptr<pcre2_code, CodeDeleter>(c);
    }();
    return code.get();
}

}  // namespace

std::string_view emailPatternAsStated() { return kStated; }
std::string_view emailPatternExplicit() { return kExplicit; }

bool isValidEmail(std::string_view email) {
    const pcre2_code* code = emailCode();
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
        pcre2_match_data_create_from_pattern(code, nullptr));
    // Invalid UTF-8 makes pcre2_match fail with an error code, which reads as "no match".
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(email.data()), email.size(), 0, 0,
                         match.get(), nullptr);
    return rc >= 0;
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

bool isValidRegistration(std::string_view email, std::string_view password,
                         std::string_view nickname) {
    return isValidEmail(email) && characterCount(password) >= 6 && characterCount(nickname) >= 1;
}

}  // namespace ludo
