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

void appendEscapedText(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = nextCodePoint(text, i);
    if (cp == '\\' || cp == '{' || cp == '}') {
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
      writeParagraph(m_doc.paragraphs[i]);
      if (i + 1 < m_doc.paragraphs.size()) m_out += "\\par\r\n";
    }
    m_out += "}\r\n";
    return std::move(m_out);
  }

private:
  std::size_t estimateSize() const {
    std::size_t size = 256;
    for (const auto& p : m_doc.paragraphs) {
      size += 32;
      for (const auto& r : p.runs) size += r.text.size() + 24 + r.format.link.size();
    }
    return size;
  }

  void collectTables() {
    for (const auto& p : m_doc.paragraphs) {
      for (const auto& r : p.runs) {
        if (!r.format.font.empty() && std::find(m_fonts.begin(), m_fonts.end(), r.format.font) == m_fonts.end())
          m_fonts.push_back(r.format.font);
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
        appendEscapedText(m_out, m_fonts[i]);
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

  long fontIndex(const std::string& font) const {
    return std::find(m_fonts.begin(), m_fonts.end(), font) - m_fonts.begin();
  }
  long colourIndex(const Colour& colour) const {
    return std::find(m_colours.begin(), m_colours.end(), colour) - m_colours.begin() + 1;
  }

  // Paragraph properties last until \\pard: they are written only where they change.
  void writeParagraph(const Paragraph& p) {
    const ParaFormat& f = p.format;
    ParaFormat withoutBullet = f;
    withoutBullet.bullet = false;
    bool same = m_previous && *m_previous == withoutBullet;
    m_previous = withoutBullet;
    if (f.bullet) m_out += "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}";
    if (!same) writeParagraphFormat(f);
    // Runs and fields open with '{', so no delimiter follows the paragraph words.
    writeRuns(p);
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

  void writeRuns(const Paragraph& p) {
    std::size_t i = 0;
    while (i < p.runs.size()) {
      const std::string& link = p.runs[i].format.link;
      if (link.empty()) {
        writeRun(p.runs[i++]);
        continue;
      }
      m_out += "{\\field{\\*\\fldinst{HYPERLINK \"";
      appendFieldArgument(m_out, link);
      m_out += "\"}}{\\fldrslt";
      while (i < p.runs.size() && p.runs[i].format.link == link) writeRun(p.runs[i++]);
      m_out += "}}";
    }
  }

  void writeRun(const Run& run) {
    const CharFormat& f = run.format;
    m_out += '{';
    if (!f.font.empty()) {
      m_out += "\\f";
      appendNumber(m_out, fontIndex(f.font));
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
  std::vector<std::string> m_fonts;
  std::vector<Colour> m_colours;
  std::optional<ParaFormat> m_previous;
  std::string m_out;
};

} // namespace

std::string writeRtf(const Document& document) { return Writer(document).run(); }

} // namespace korvane::rtf
