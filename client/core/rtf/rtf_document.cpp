// Document model helpers and the diagnostic dump.
#include "rtf/rtf_document.h"

#include <cstdio>
#include <functional>
#include <limits>

namespace korvane::rtf {

// The empty text is entry 0 and is answered without hashing. Otherwise every entry with the same
// hash is checked against the stored text, because different texts can share a hash; no match
// gives nullopt.
std::optional<std::uint32_t> TextTable::find(std::string_view text) const {
  if (text.empty()) return 0;
  auto [first, last] = m_byHash.equal_range(std::hash<std::string_view>{}(text));
  for (auto it = first; it != last; ++it)
    if (m_texts[it->second] == text) return it->second;
  return std::nullopt;
}

// Going through find first keeps each text in the table once. A new text takes the next number,
// the current size: a fresh table holds only entry 0, so its first name gets 1.
std::uint32_t TextTable::add(std::string_view text) {
  if (auto found = find(text)) return *found;
  const auto index = static_cast<std::uint32_t>(m_texts.size());
  m_texts.emplace_back(text);
  m_byHash.emplace(std::hash<std::string_view>{}(text), index);
  return index;
}

namespace {

// For each entry of `from`, the number of the same text in `to`; a number no run holds when `to`
// lacks it.
std::vector<std::uint32_t> translation(const TextTable& from, const TextTable& to) {
  // Entries missing from `to` get the largest uint32. Run numbers on the other side are clamped
  // below its table size, so that value never matches and such a run compares unequal.
  std::vector<std::uint32_t> numbers(from.size());
  for (std::uint32_t i = 0; i < from.size(); ++i)
    numbers[i] = to.find(from[i]).value_or(std::numeric_limits<std::uint32_t>::max());
  return numbers;
}

} // namespace

// Paragraph counts must match, then each paragraph's format and run count, then each run with its
// font and link numbers moved into the other document's numbering. Example: fonts ["", "Arial"]
// here and ["", "Times", "Arial"] there; a run with font 1 becomes 2 and matches a run there with
// font 2.
bool Document::operator==(const Document& other) const {
  if (paragraphs.size() != other.paragraphs.size()) return false;
  const auto fontNumbers = translation(fonts, other.fonts);
  const auto linkNumbers = translation(links, other.links);
  // A number beyond the table names the empty text, entry 0.
  auto translate = [](const std::vector<std::uint32_t>& numbers, std::uint32_t n) {
    // Entry 0 of both tables is the empty text, so a number beyond this table ends up as 0 on the
    // other side.
    return numbers[n < numbers.size() ? n : 0];
  };
  for (std::size_t p = 0; p < paragraphs.size(); ++p) {
    const Paragraph& mine = paragraphs[p];
    const Paragraph& theirs = other.paragraphs[p];
    if (!(mine.format == theirs.format) || mine.runs.size() != theirs.runs.size()) return false;
    for (std::size_t r = 0; r < mine.runs.size(); ++r) {
      CharFormat format = mine.runs[r].format;
      format.font = translate(fontNumbers, format.font);
      format.link = translate(linkNumbers, format.link);
      CharFormat expected = theirs.runs[r].format;
      // The other side gets the same clamp, so out-of-range numbers on both sides compare as the
      // empty entry.
      if (expected.font >= other.fonts.size()) expected.font = 0;
      if (expected.link >= other.links.size()) expected.link = 0;
      if (!(format == expected) || mine.runs[r].text != theirs.runs[r].text) return false;
    }
  }
  return true;
}

// Dropping empty text and merging with an equal-formatted last run keeps the Run rules: no empty
// runs, and no two adjacent runs with one format. The call needs the paragraph vector to be
// non-empty.
void Document::append(std::string_view text, const CharFormat& format) {
  if (text.empty()) return;
  auto& runs = paragraphs.back().runs;
  if (!runs.empty() && runs.back().format == format)
    runs.back().text.append(text);
  else
    runs.push_back(Run{std::string(text), format});
}

void Document::newParagraph(const ParaFormat& format) {
  paragraphs.emplace_back().format = format;
}

// Only paragraph boundaries become '\n'. Line breaks inside a paragraph stay in the run text as
// kLineBreak.
std::string Document::plainText() const {
  std::string text;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    if (i) text += '\n';
    for (const auto& run : paragraphs[i].runs) text += run.text;
  }
  return text;
}

namespace {

const char* alignName(Align align) {
  switch (align) {
  case Align::Left: return "left";
  case Align::Centre: return "centre";
  case Align::Right: return "right";
  case Align::Justify: return "justify";
  }
  return "?";
}

std::string colourText(const std::optional<Colour>& colour) {
  if (!colour) return "auto";
  // Eight bytes hold "#rrggbb" and its terminating NUL exactly.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour->red, colour->green, colour->blue);
  return text;
}

// Control characters as \xHH so the dump stays one line per run.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    // Quote and backslash are escaped too, so the quoted text is unambiguous. Bytes from 0x80 pass
    // through, which leaves UTF-8 whole.
    if (u < 0x20 || c == '"' || c == '\\') {
      // "\xHH" plus NUL is five bytes, within the six.
      char escape[6];
      std::snprintf(escape, sizeof escape, "\\x%02x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + '"';
}

} // namespace

std::string dump(const Document& document) {
  std::string out;
  for (const auto& paragraph : document.paragraphs) {
    const auto& p = paragraph.format;
    out += "paragraph " + std::string(alignName(p.align)) + " li=" + std::to_string(p.leftIndent) +
           " sl=" + std::to_string(p.lineSpacing) + (p.lineMultiple ? " mult" : "") +
           (p.bullet ? " bullet" : "") + "\n";
    for (const auto& run : paragraph.runs) {
      const auto& f = run.format;
      // Each run line gives its text, font name and size in half points, then one word for each
      // switch that is set.
      out += "  run " + quoted(run.text) + " font=" + quoted(document.fontName(f)) + " fs=" + std::to_string(f.halfPoints);
      if (f.bold) out += " b";
      if (f.italic) out += " i";
      if (f.strike) out += " strike";
      if (f.allCaps) out += " caps";
      if (f.smallCaps) out += " scaps";
      if (f.underline == Underline::Single) out += " ul";
      if (f.underline == Underline::Wave) out += " ulwave";
      if (f.script == Script::Sub) out += " sub";
      if (f.script == Script::Super) out += " super";
      out += " cf=" + colourText(f.colour) + " bg=" + colourText(f.background);
      // A run without a link (the empty entry) prints no link field.
      if (const auto& link = document.linkTarget(f); !link.empty()) out += " link=" + quoted(link);
      out += "\n";
    }
  }
  return out;
}

} // namespace korvane::rtf
