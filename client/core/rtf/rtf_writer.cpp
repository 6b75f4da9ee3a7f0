// RTF writer: font and colour tables first, then each paragraph with every run in a group of its own.
#include "rtf/rtf_writer.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane::rtf {
namespace {

// Decodes one UTF-8 sequence at `i`; invalid bytes become U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
  auto byte = static_cast<unsigned char>(text[i++]);
  if (byte < 0x80) return byte;
  int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : -1;
  if (extra < 0 || byte > 0xF4) return 0xFFFD;
  char32_t cp = byte & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return cp;
}

void appendNumber(std::string& out, long value) { out += std::to_string(value); }

// One UTF-16 unit as \uN? with N signed 16-bit, as RTF expects.
void appendUnicodeUnit(std::string& out, char32_t unit) {
  out += "\\u";
  appendNumber(out, unit > 0x7FFF ? static_cast<long>(unit) - 0x10000 : static_cast<long>(unit));
  out += '?';
}

// `tableEntry`: the text of a font table entry, which a raw ';' would end.
void appendEscapedText(std::string& out, std::string_view text, bool tableEntry = false) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = nextCodePoint(text, i);
    if (cp == ';' && tableEntry) {
      out += "\\'3b";
    } else if (cp == '\\' || cp == '{' || cp == '}') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp == '\t') {
      out += "\\tab ";
    } else if (cp == static_cast<unsigned char>(kLineBreak)) {
      out += "\\line ";
    } else if (cp >= 0x20 && cp < 0x7F) {
      out += static_cast<char>(cp);
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      appendUnicodeUnit(out, 0xD800 + (cp >> 10));
      appendUnicodeUnit(out, 0xDC00 + (cp & 0x3FF));
    } else {
      appendUnicodeUnit(out, cp);
    }
  }
}

// Field instructions quote their argument: a '"' in a target is written percent-encoded.
void appendFieldArgument(std::string& out, std::string_view target) {
  std::string cleaned;
  for (char c : target) {
    if (c == '"')
      cleaned += "%22";
    else
      cleaned += c;
  }
  appendEscapedText(out, cleaned);
}

class Writer {
public:
  explicit Writer(const Document& doc) : m_doc(doc) {}

  std::string run() {
    collectTables();
    m_out.reserve(estimateSize());
    m_out += "{\\rtf1\\ansi\\ansicpg1252\\uc1";
    writeTables();
    for (std::size_t i = 0; i < m_doc.paragraphs.size(); ++i) {
      if (i > 0) m_out += "\\par\r\n";
      writeParagraph(m_doc.paragraphs[i]);
    }
    closeField();
    m_out += "}\r\n";
    return std::move(m_out);
  }

private:
  std::size_t estimateSize() const {
    std::size_t size = 256;
    for (const auto& p : m_doc.paragraphs) {
      size += 32;
      for (const auto& r : p.runs) size += r.text.size() + 24;
    }
    return size;
  }

  // The document's font entries are distinct names: each used one gets the next font number.
  void collectTables() {
    m_fontNumbers.assign(m_doc.fonts.size(), -1);
    for (const auto& p : m_doc.paragraphs) {
      for (const auto& r : p.runs) {
        const std::uint32_t font = r.format.font < m_doc.fonts.size() ? r.format.font : 0;
        if (font != 0 && m_fontNumbers[font] < 0) {
          m_fontNumbers[font] = static_cast<long>(m_fonts.size());
          m_fonts.push_back(font);
        }
        for (const auto& c : {r.format.colour, r.format.background})
          if (c && std::find(m_colours.begin(), m_colours.end(), *c) == m_colours.end()) m_colours.push_back(*c);
      }
    }
  }

  // No \deff: text without a font stays without one when read back.
  void writeTables() {
    if (!m_fonts.empty()) {
      m_out += "{\\fonttbl";
      for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        m_out += "{\\f";
        appendNumber(m_out, static_cast<long>(i));
        m_out += "\\fnil ";
        appendEscapedText(m_out, m_doc.fonts[m_fonts[i]], true);
        m_out += ";}";
      }
      m_out += "}";
    }
    if (!m_colours.empty()) {
      m_out += "{\\colortbl ;";  // entry 0: automatic
      for (const auto& c : m_colours) {
        m_out += "\\red";
        appendNumber(m_out, c.red);
        m_out += "\\green";
        appendNumber(m_out, c.green);
        m_out += "\\blue";
        appendNumber(m_out, c.blue);
        m_out += ';';
      }
      m_out += "}";
    }
    m_out += "\r\n";
  }

  long colourIndex(const Colour& colour) const {
    return std::find(m_colours.begin(), m_colours.end(), colour) - m_colours.begin() + 1;
  }

  // Paragraph properties last until \\pard or the end of the group they were set in: they are
  // written where the properties in force differ from the paragraph's. The bullet is the paragraph's
  // own.
  void writeParagraph(const Paragraph& p) {
    m_paragraph = p.format;
    m_paragraph.bullet = false;
    if (p.format.bullet) m_out += "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}";
    writeParagraphFormatInForce();
    for (const auto& run : p.runs) {
      if (run.format.link != m_fieldLink) {
        closeField();
        openField(run.format.link);
      }
      writeRun(run);
    }
  }

  void writeParagraphFormatInForce() {
    if (m_inForce && *m_inForce == m_paragraph) return;
    writeParagraphFormat(m_paragraph);
    m_inForce = m_paragraph;
  }

  // A HYPERLINK field holds every run of its link that follow one another, across paragraph ends,
  // so a link is written once for all of them.
  void openField(std::uint32_t link) {
    const std::string& target = m_doc.links[link];
    if (target.empty()) return;
    m_out += "{\\field{\\*\\fldinst{HYPERLINK \"";
    appendFieldArgument(m_out, target);
    m_out += "\"}}{\\fldrslt";
    m_fieldLink = link;
    m_inForceAtField = m_inForce;
  }

  // Paragraph properties set inside the field end with it: those of the paragraph the field ends in
  // are written again.
  void closeField() {
    if (m_fieldLink == 0) return;
    m_out += "}}";
    m_fieldLink = 0;
    m_inForce = m_inForceAtField;
    writeParagraphFormatInForce();
  }

  void writeParagraphFormat(const ParaFormat& f) {
    m_out += "\\pard";
    switch (f.align) {
    case Align::Left: break;
    case Align::Centre: m_out += "\\qc"; break;
    case Align::Right: m_out += "\\qr"; break;
    case Align::Justify: m_out += "\\qj"; break;
    }
    if (f.leftIndent != 0) {
      m_out += "\\li";
      appendNumber(m_out, f.leftIndent);
    }
    if (f.lineSpacing != 0) {
      m_out += "\\sl";
      appendNumber(m_out, f.lineSpacing);
    }
    if (f.lineMultiple) m_out += "\\slmult1";
  }

  void writeRun(const Run& run) {
    const CharFormat& f = run.format;
    m_out += '{';
    if (f.font < m_fontNumbers.size() && m_fontNumbers[f.font] >= 0) {
      m_out += "\\f";
      appendNumber(m_out, m_fontNumbers[f.font]);
    }
    if (f.halfPoints != kDefaultHalfPoints) {
      m_out += "\\fs";
      appendNumber(m_out, f.halfPoints);
    }
    if (f.bold) m_out += "\\b";
    if (f.italic) m_out += "\\i";
    if (f.strike) m_out += "\\strike";
    if (f.allCaps) m_out += "\\caps";
    if (f.smallCaps) m_out += "\\scaps";
    if (f.underline == Underline::Single) m_out += "\\ul";
    if (f.underline == Underline::Wave) m_out += "\\ulwave";
    if (f.script == Script::Sub) m_out += "\\sub";
    if (f.script == Script::Super) m_out += "\\super";
    if (f.colour) {
      m_out += "\\cf";
      appendNumber(m_out, colourIndex(*f.colour));
    }
    if (f.background) {
      m_out += "\\highlight";
      appendNumber(m_out, colourIndex(*f.background));
    }
    if (m_out.back() != '{') m_out += ' ';
    appendEscapedText(m_out, run.text);
    m_out += '}';
  }

  const Document& m_doc;
  std::vector<std::uint32_t> m_fonts;  // font number -> Document::fonts entry
  std::vector<long> m_fontNumbers;     // Document::fonts entry -> font number; -1: unused
  std::vector<Colour> m_colours;
  ParaFormat m_paragraph;                  // of the paragraph being written, without its bullet
  std::optional<ParaFormat> m_inForce;     // where the reader will be; empty: not known
  std::optional<ParaFormat> m_inForceAtField;
  std::uint32_t m_fieldLink = 0;           // Document::links entry of the open field; 0: none
  std::string m_out;
};

} // namespace

std::string writeRtf(const Document& document) { return Writer(document).run(); }

} // namespace korvane::rtf
