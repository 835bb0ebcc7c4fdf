// A preference file as found on disk: written by an older build, cut short by a crash or
// edited by hand. Whatever the reader accepts must be written back and read again to the same
// entries, since every save rewrites the whole file.
//
// Input: the file's text.
#include "platform/PreferenceStore.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace ludo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto entries = PreferenceStore::parse(fuzz::asText(data, size));
    if (!entries) return 0;
    auto again = PreferenceStore::parse(PreferenceStore::serialize(*entries));
    LUDO_FUZZ_CHECK(again.has_value());
    LUDO_FUZZ_CHECK(*again == *entries);
    return 0;
}
