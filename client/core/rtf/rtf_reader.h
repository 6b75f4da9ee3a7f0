// RTF reader: the subset of RTF that the rich text view writes and common editors produce.
#pragma once

#include <optional>
#include <string_view>

#include "rtf/rtf_document.h"

namespace korvane::rtf {

// True when the bytes start with "{\rtf", the mark of an RTF document.
bool looksLikeRtf(std::string_view bytes);

// Reads an RTF document; empty when the bytes do not start with "{\rtf". Anything after that mark
// is read without failing: unknown words and destinations are skipped, out-of-range numbers clamped,
// unterminated groups end with the input. \'hh is always Windows-1252. The text read never has more
// characters than the input has bytes.
std::optional<Document> readRtf(std::string_view bytes);

} // namespace korvane::rtf
