// Rich text document model shared by the RTF reader, the RTF writer and the rich text view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Font names and link targets, which runs refer to by number so that a long name is held once
// however many runs use it. Entry 0 is the empty text and every entry is distinct: within one
// document two runs name the same text exactly when they hold the same number.
class TextTable {
public:
  TextTable() : m_texts(1) {}
  // The number of the text, added when it is new.
  std::uint32_t add(std::string_view text);
  std::optional<std::uint32_t> find(std::string_view text) const;
  // A number beyond the table names the empty text.
  const std::string& operator[](std::uint32_t index) const {
    return index < m_texts.size() ? m_texts[index] : m_texts[0];
  }
  std::size_t size() const { return m_texts.size(); }

private:
  std::vector<std::string> m_texts;
  std::unordered_multimap<std::size_t, std::uint32_t> m_byHash;
};

struct CharFormat {
  std::uint32_t font = 0;  // Document::fonts entry of the face name; 0 (empty): the reader's default font
  int halfPoints = kDefaultHalfPoints;
  // One byte for the five switches: a run's size counts when a document has a run per few bytes.
  bool bold : 1 = false;
  bool italic : 1 = false;
  bool strike : 1 = false;
  bool allCaps : 1 = false;
  bool smallCaps : 1 = false;
  Underline underline = Underline::None;
  Script script = Script::Normal;
  std::optional<Colour> colour;      // empty: automatic
  std::optional<Colour> background;  // empty: automatic
  std::uint32_t link = 0;            // Document::links entry of the hyperlink target; 0 (empty): no link
  // Within one document; documents compare their runs' names (Document::operator==).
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

// Run text is UTF-8 without NUL. Adjacent runs of one paragraph never share a format and are never empty.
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
  TextTable fonts;
  TextTable links;

  // Equal text and formats, fonts and links compared by name (the tables' order and unused
  // entries do not count).
  bool operator==(const Document& other) const;

  const std::string& fontName(const CharFormat& format) const { return fonts[format.font]; }
  const std::string& linkTarget(const CharFormat& format) const { return links[format.link]; }

  // Appends text in the format to the last paragraph, merging with its last run.
  void append(std::string_view text, const CharFormat& format);
  // Starts a new paragraph in the format.
  void newParagraph(const ParaFormat& format = {});
  std::string plainText() const;
};

// One line per paragraph and run, every property spelled out: for tests and diagnostics.
std::string dump(const Document& document);

} // namespace korvane::rtf
