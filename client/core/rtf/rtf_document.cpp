// Document model helpers and the diagnostic dump.
#include "rtf/rtf_document.h"

#include <cstdio>

namespace korvane::rtf {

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
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour->red, colour->green, colour->blue);
  return text;
}

// Control characters as \xHH so the dump stays one line per run.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '"' || c == '\\') {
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
      out += "  run " + quoted(run.text) + " font=" + quoted(f.font) + " fs=" + std::to_string(f.halfPoints);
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
      if (!f.link.empty()) out += " link=" + quoted(f.link);
      out += "\n";
    }
  }
  return out;
}

} // namespace korvane::rtf
