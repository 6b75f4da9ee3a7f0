// The licence document built from the embedded licence texts.
#include "rich_text/licence_document.h"

#include <algorithm>
#include <iterator>

#include "rtf/rtf_writer.h"

namespace korvane::ui {
namespace {

constexpr std::string_view kTitle = "Third Party Licenses";
constexpr std::string_view kFont = "Arial";
// Wide enough to read as a rule, narrow enough for the About window's view not to wrap it.
constexpr std::size_t kRuleLength = 36;
// Order of the sections; libraries not named here follow in their own order.
constexpr std::string_view kOrder[] = {"wxwidgets", "sqlite", "curl", "pcre2", "zlib", "libffi", "sdl2", "libpng", "lua"};

// Returns the key's index in kOrder, or the length of kOrder (9) when the key is not listed, so
// every unlisted library ranks after every listed one: "curl" ranks 2, while any key missing from
// kOrder ranks 9.
std::size_t rank(std::string_view key) {
  return static_cast<std::size_t>(std::find(std::begin(kOrder), std::end(kOrder), key) - std::begin(kOrder));
}

// Texts with an empty body are dropped, so a library without a licence file gets no section and no
// name.
std::vector<LicenceText> orderedTexts() {
  std::vector<LicenceText> texts;
  for (const auto& t : linkedLicenceTexts())
    if (!t.text.empty()) texts.push_back(t);
  // stable_sort keeps the order of linkedLicenceTexts among equal ranks, which is what keeps the
  // unlisted libraries in their own order after the listed ones.
  std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return rank(a.key) < rank(b.key); });
  return texts;
}

rtf::CharFormat format(rtf::Document& doc, int halfPoints, bool bold) {
  rtf::CharFormat f;
  f.font = doc.fonts.add(kFont);
  f.halfPoints = halfPoints;
  f.bold = bold;
  return f;
}

// With no newline, find returns npos and substr takes the whole text as the line.
std::string_view firstLine(std::string_view text) { return text.substr(0, text.find('\n')); }

} // namespace

std::vector<std::string> licenceSectionNames() {
  std::vector<std::string> names;
  // Built from the same orderedTexts as licenceDocument, so the names match the section headings
  // one for one and in the same order.
  for (const auto& t : orderedTexts()) names.emplace_back(firstLine(t.text));
  return names;
}

rtf::Document licenceDocument() {
  rtf::Document doc;
  // The title is the largest format; subheading and body share a size and differ only in bold.
  const rtf::CharFormat title = format(doc, 28, true);
  const rtf::CharFormat heading = format(doc, 22, true);
  const rtf::CharFormat subheading = format(doc, 20, true);
  const rtf::CharFormat body = format(doc, 20, false);
  doc.append(kTitle, title);
  for (const auto& t : orderedTexts()) {
    // The paragraph break before the rule plus the one after it, followed by the break each line
    // opens, leave an empty paragraph between the rule and the heading.
    doc.newParagraph();
    doc.append(std::string(kRuleLength, '_'), body);
    doc.newParagraph();
    std::string_view rest = t.text;
    bool first = true;
    while (!rest.empty()) {
      std::size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      // When no newline remains, rest becomes empty and the loop ends, so a trailing newline adds
      // no empty paragraph, while blank lines inside the text still become empty paragraphs.
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      doc.newParagraph();
      // The first line is always the heading, even if it starts with "## ".
      if (first)
        doc.append(line, heading);
      else if (line.starts_with("## "))
        doc.append(line.substr(3), subheading);
      else
        doc.append(line, body);
      first = false;
    }
  }
  return doc;
}

std::string licenceDocumentRtf() { return rtf::writeRtf(licenceDocument()); }

} // namespace korvane::ui
