// Texts the match shows or shares: the win rate of the information window and the text that
// goes with the end-of-match screenshot.
#pragma once

#include <string>
#include <string_view>

namespace ludo::texts {

// won / played x 100, rounded to the nearest integer with halves to the even neighbour, then
// "%"; "0%" when either is zero (or the record is nonsense: negative counts).
std::string winRateText(long long won, long long played);

// The share text, a space, then the store link (the product page address followed by the
// package id).
std::string shareScreenShotText(std::string_view shareText, std::string_view storePageAddress,
                                std::string_view packageId);

}  // namespace ludo::texts
