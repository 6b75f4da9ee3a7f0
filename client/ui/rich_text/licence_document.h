// The About window's licence document: "Third Party Licenses" and one section per linked library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rtf/rtf_document.h"

namespace korvane::ui {

// One library's licence: its key ("wxwidgets", "zlib", ...) and text. The text's first line names the
// library, lines starting "## " head a part of it, every other line is a paragraph.
struct LicenceText {
  std::string_view key;
  std::string_view text;
};

// The libraries the program and its engine library link, as CMake found them, with their texts
// (generated at configure time from client/ui/licence/<key>.txt; empty text: no licence file).
const std::vector<LicenceText>& linkedLicenceTexts();

// The section names of the document, in order.
std::vector<std::string> licenceSectionNames();

rtf::Document licenceDocument();
// The document as RTF, for RichTextView::setText.
std::string licenceDocumentRtf();

} // namespace korvane::ui
