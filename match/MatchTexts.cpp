// Win-rate rounding and the share text.
#include "match/MatchTexts.h"

namespace ludo::texts {

std::string winRateText(long long won, long long played) {
    if (won <= 0 || played <= 0) return "0%";
    // Exact integer arithmetic: a float quotient would put some halves on the wrong side.
    long long scaled = won * 100;
    long long q = scaled / played;
    long long r = scaled % played;
    if (2 * r > played || (2 * r == played && (q % 2) == 1)) ++q;
    return std::to_string(q) + "%";
}

std::string shareScreenShotText(std::string_view shareText, std::string_view storePageAddress,
                                std::string_view packageId) {
    std::string out(shareText);
    out += ' ';
    out += storePageAddress;
    out += packageId;
    return out;
}

}  // namespace ludo::texts
