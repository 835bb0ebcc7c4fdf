// Input checks shared by the services.
#include "server/core/Validation.h"

#include <cctype>

namespace ludo::core {
namespace {

// Length of the UTF-8 sequence starting with lead, 0 when lead cannot start one.
int sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 could only start overlong forms of ASCII, and 80 to BF are continuation bytes, so
    // both ranges fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    // A lead of F5 or more would reach past U+10FFFF, the last code point.
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool validUtf8(const std::string& text, bool allowControl) {
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        int n = sequenceLength(lead);
        // Must come before the loop below, which reads text[i + k]: a lead of E2 as the last byte
        // needs three bytes, finds one, and is refused here.
        if (n == 0 || i + static_cast<std::size_t>(n) > text.size()) return false;
        if (!allowControl && n == 1 && (lead < 0x20 || lead == 0x7F)) return false;
        for (int k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool isPlainText(const std::string& text, std::size_t maxLength, bool allowEmpty) {
    if (text.size() > maxLength) return false;
    if (text.empty()) return allowEmpty;
    return validUtf8(text, false);
}

bool isUtf8(const std::string& text, std::size_t maxLength) {
    return text.size() <= maxLength && validUtf8(text, true);
}

std::string normaliseEmail(const std::string& email, std::size_t maxLength) {
    if (!isPlainText(email, maxLength)) return {};
    auto at = email.find('@');
    // Exactly one @, with something before it.
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) {
        return {};
    }
    auto domain = email.substr(at + 1);
    auto dot = domain.find('.');
    if (domain.empty() || dot == std::string::npos || dot == 0 || domain.back() == '.') return {};
    std::string out;
    out.reserve(email.size());
    for (char c : email) {
        if (std::isspace(static_cast<unsigned char>(c))) return {};
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

}  // namespace ludo::core
