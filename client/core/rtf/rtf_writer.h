// RTF writer: everything the document model holds, in 7-bit ASCII.
#pragma once

#include <string>

#include "rtf/rtf_document.h"

namespace korvane::rtf {

// Writes the document as RTF that readRtf reads back to an equal document. Characters outside
// ASCII are written as \uN? under \uc1; links as HYPERLINK fields.
std::string writeRtf(const Document& document);

} // namespace korvane::rtf
