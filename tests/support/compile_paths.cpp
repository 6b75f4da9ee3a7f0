// Comparing the outcomes of one compile with decoded generated lines and with text.
#include "compile_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "core/engine_string.h"
#include "orvitex.h"

namespace korvane::testing {

using orvitex::assembler::CompileOutcome;

namespace {

// The first line at which two texts differ, with both versions of it.
std::string firstDifferentLine(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string lx, ly;
    for (int line = 1;; ++line) {
        const bool hx = bool(std::getline(x, lx)), hy = bool(std::getline(y, ly));
        if (!hx && !hy) return "(same lines, different bytes)";
        if (!hx || !hy || lx != ly) return "line " + std::to_string(line) + ": decoded \"" + (hx ? lx : "<end>") +
                                           "\", text \"" + (hy ? ly : "<end>") + "\"";
    }
}

}  // namespace

std::string compilePathsDifference(const CompileOutcome& decoded, const CompileOutcome& text,
                                   const std::string& decodedListing, const std::string& textListing) {
    // The two ways allocate differently, so a lack of memory may strike only one of them.
    if (decoded.errorCode == ::ErrOutOfMemory || text.errorCode == ::ErrOutOfMemory) return {};
    std::ostringstream out;
    if (decoded.errorCode != text.errorCode)
        out << "error code " << decoded.errorCode << " / " << text.errorCode << "; ";
    if (decoded.errorLine != text.errorLine)
        out << "error line " << decoded.errorLine << " / " << text.errorLine << "; ";
    if (decoded.errorLineText != text.errorLineText)
        out << "error line text \"" << orvitex::utf16ToUtf8(decoded.errorLineText) << "\" / \""
            << orvitex::utf16ToUtf8(text.errorLineText) << "\"; ";
    if (decoded.errorFile != text.errorFile)
        out << "error file \"" << orvitex::utf16ToUtf8(decoded.errorFile) << "\" / \""
            << orvitex::utf16ToUtf8(text.errorFile) << "\"; ";
    if (decoded.clientSignature != text.clientSignature)
        out << "client signature " << decoded.clientSignature << " / " << text.clientSignature << "; ";
    if (decoded.image != text.image) out << "image bytes (" << decoded.image.size() << " / " << text.image.size() << "); ";
    if (decodedListing != textListing) out << "listing file, " << firstDifferentLine(decodedListing, textListing) << "; ";
    return out.str();
}

namespace {

void reportDifference(const CompileOutcome& decoded, const CompileOutcome& text, const std::string& decodedListing,
                      const std::string& textListing) {
    const std::string difference = compilePathsDifference(decoded, text, decodedListing, textListing);
    if (!difference.empty()) ADD_FAILURE() << "decoded and text compile differ: " << difference;
}

// With KORVANE_COMPILE_PATHS=both every compile of the test program runs both ways, and a difference
// fails the test that compiled.
const bool kInstalled = [] {
    const char* mode = std::getenv("KORVANE_COMPILE_PATHS");
    if (mode == nullptr || std::string(mode) != "both") return false;
    orvitex::assembler::setGeneratedLinePath(orvitex::assembler::GeneratedLinePath::Both, reportDifference);
    return true;
}();

}  // namespace

}  // namespace korvane::testing
