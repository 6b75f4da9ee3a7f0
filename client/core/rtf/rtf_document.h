// Rich text document model shared by the RTF reader, the RTF writer and the rich text view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::rtf {

// Font sizes in half points, as RTF's \fs: 1 to 1638 points.
inline constexpr int kMinHalfPoints = 2;
inline constexpr int kMaxHalfPoints = 3276;
inline constexpr int kDefaultHalfPoints = 24;

// Line breaks inside a paragraph (\line) are this character in run text; paragraphs end at the
// paragraph boundary of the model and never hold '\n'.
inline constexpr char kLineBreak = '\v';

struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Colour&) const = default;
};

enum class Underline : std::uint8_t { None, Single, Wave };
enum class Script : std::uint8_t { Normal, Sub, Super };
enum class Align : std::uint8_t { Left, Centre, Right, Justify };

struct CharFormat {
  std::string font;  // face name; empty: the reader's default font
  int halfPoints = kDefaultHalfPoints;
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool allCaps = false;
  bool smallCaps = false;
  Underline underline = Underline::None;
  Script script = Script::Normal;
  std::optional<Colour> colour;      // empty: automatic
  std::optional<Colour> background;  // empty: automatic
  std::string link;                  // hyperlink target; empty: no link
  bool operator==(const CharFormat&) const = default;
};

struct ParaFormat {
  Align align = Align::Left;
  int leftIndent = 0;          // twips
  int lineSpacing = 0;         // \sl in twips; 0: single
  bool lineMultiple = false;   // \slmult1: lineSpacing / 240 lines
  bool bullet = false;
  bool operator==(const ParaFormat&) const = default;
};

// Run text is UTF-8. Adjacent runs of one paragraph never share a format and are never empty.
struct Run {
  std::string text;
  CharFormat format;
  bool operator==(const Run&) const = default;
};

struct Paragraph {
  ParaFormat format;
  std::vector<Run> runs;
  bool operator==(const Paragraph&) const = default;
};

// A document has at least one paragraph; its text is the paragraphs joined with "\n".
struct Document {
  std::vector<Paragraph> paragraphs{Paragraph{}};
  bool operator==(const Document&) const = default;

  // Appends text in the format to the last paragraph, merging with its last run.
  void append(std::string_view text, const CharFormat& format);
  // Starts a new paragraph in the format.
  void newParagraph(const ParaFormat& format = {});
  std::string plainText() const;
};

// One line per paragraph and run, every property spelled out: for tests and diagnostics.
std::string dump(const Document& document);

} // namespace korvane::rtf
