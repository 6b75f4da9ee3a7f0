// The two ways generated listing lines reach the assembler, decoded and as text, compared: every compile
// must give the same image, error and listing file both ways.
#pragma once

#include <string>

#include "asm/compile_driver.h"

namespace korvane::testing {

// What differs between the two outcomes of one compile and their listing files; empty when nothing does
// or when either ran out of memory.
std::string compilePathsDifference(const orvitex::assembler::CompileOutcome& decoded,
                                   const orvitex::assembler::CompileOutcome& text, const std::string& decodedListing,
                                   const std::string& textListing);

}  // namespace korvane::testing
