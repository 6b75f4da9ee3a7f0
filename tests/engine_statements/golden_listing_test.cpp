// Listings that statements compile to, read from the listing file.
#include <gtest/gtest.h>

#include "statements_support.h"

namespace orvitex::statements::testing {
namespace {

TEST(Scratch, Print) {
    const char* env = std::getenv("SRC");
    if (!env) GTEST_SKIP();
    int32_t code = 0;
    for (const std::string& line : listingOf(env, code)) std::printf("%s\n", line.c_str());
    std::printf("code %d\n", code);
}

}  // namespace
}  // namespace orvitex::statements::testing
