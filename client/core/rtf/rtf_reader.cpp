// RTF reader: a tokenizer over the bytes with a stack of group states.
#include "rtf/rtf_reader.h"

#include "platform/text_encoding.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvane::rtf {
namespace {

// Groups nested deeper are skipped whole (their braces still counted), which bounds the state stack.
constexpr int kMaxDepth = 100;
// Numeric parameters: at most this many digits count; the value saturates at the int32 range.
constexpr int kMaxDigits = 10;
// Fallback characters skipped after \u: RTF allows a handful, never thousands.
constexpr int kMaxUnicodeSkip = 10;
// 22 inches in twips: wider than any page, far below int overflow when added to.
constexpr int kMaxIndentTwips = 31680;
// The rich text view stores line spacing as lines x 20 in 16 bits: 32767 / 20 lines of 240 twips.
constexpr int kMaxLineSpacingTwips = 32767 * 12;

// Returns -1 for a non-hex byte, which lets readEscape drop a malformed \'hh.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where text read in the current group goes. Skip and BulletText drop it, and the table kinds feed
// the reader's font and colour lists.
enum class Dest : std::uint8_t { Text, Skip, FontTable, ColourTable, FieldInst, BulletText };

// Holds the RTF's own table numbers. resolveFormat turns them into document entries only when text
// is emitted, so a table defined later still counts.
struct CharState {
  int font = -1;  // font table number; -1: the \deff font
  int halfPoints = kDefaultHalfPoints;
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool allCaps = false;
  bool smallCaps = false;
  Underline underline = Underline::None;
  Script script = Script::Normal;
  int colour = -1;  // colour table index; -1 or out of range: automatic
  int background = -1;
};

// Copied on '{' and dropped on '}', so properties set inside a group end with it.
struct GroupState {
  CharState chars;
  ParaFormat para;
  Dest dest = Dest::Text;
  int unicodeSkip = 1;     // \uc
  std::uint32_t link = 0;  // Document::links entry, set inside a HYPERLINK field's result
};

struct ControlWord {
  std::string_view name;
  bool hasParam = false;
  int param = 0;
};

// The control words read, each with its handling.
enum class Word : std::uint8_t {
  Unknown, Bin, FieldInst, FieldResult, Field, FontTable, ColourTable, BulletText, SkippedDestination,
  Named, Unicode, UnicodeSkip, DefaultFont, Par, Font, Red, Green, Blue,
  // Pard through SlMult must stay adjacent: controlWord treats that range as the paragraph
  // properties.
  Pard, Ql, Qc, Qr, Qj, Li, Sl, SlMult,
  Plain, Bold, Italic, Strike, Caps, SmallCaps, Ul, UlNone, UlWave, UlOther, Sub, Super, NoSuperSub,
  FontSize, Colour, Highlight,
};

struct WordInfo {
  Word word = Word::Unknown;
  std::string_view text;  // Word::Named: the character as UTF-8
};

// The table is built once, on the first call. Keys view string literals, so they stay valid. A
// name not in it gets a shared entry with Word::Unknown.
const WordInfo& lookupWord(std::string_view name) {
  static const std::unordered_map<std::string_view, WordInfo> kTable = [] {
    std::unordered_map<std::string_view, WordInfo> table;
    // Destinations holding no document text.
    for (std::string_view w : {"stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf", "footer",
                               "footerl", "footerr", "footerf", "footnote", "object", "objdata", "pn", "listtable",
                               "listoverridetable", "revtbl", "filetbl", "xe", "tc", "template", "nonshppict", "shp",
                               "shpinst", "author", "operator", "title", "subject", "keywords", "comment", "doccomm",
                               "private", "rxe", "txe", "bkmkstart", "bkmkend", "atnid", "atnauthor", "annotation",
                               "buptim", "creatim", "printim", "revtim"})
      table[w] = {Word::SkippedDestination, {}};
    // \line becomes '\v', the model's in-paragraph line break.
    const std::pair<std::string_view, std::string_view> named[] = {
        {"tab", "\t"},           {"line", "\v"},          {"emdash", "\u2014"},   {"endash", "\u2013"},
        {"bullet", "\u2022"},    {"lquote", "\u2018"},    {"rquote", "\u2019"},   {"ldblquote", "\u201C"},
        {"rdblquote", "\u201D"}, {"emspace", "\u2003"},   {"enspace", "\u2002"},  {"qmspace", "\u2005"}};
    for (const auto& [w, text] : named) table[w] = {Word::Named, text};
    // These underline styles are all read as a single underline.
    for (std::string_view w : {"uld", "uldash", "uldashd", "uldashdd", "uldb", "ulth", "ulthd", "ulthdash", "ulthdashd",
                               "ulthdashdd", "ulthldash", "ulldash", "ulw"})
      table[w] = {Word::UlOther, {}};
    const std::pair<std::string_view, Word> words[] = {
        {"bin", Word::Bin},           {"fldinst", Word::FieldInst}, {"fldrslt", Word::FieldResult},
        {"field", Word::Field},       {"fonttbl", Word::FontTable}, {"colortbl", Word::ColourTable},
        {"pntext", Word::BulletText}, {"u", Word::Unicode},         {"uc", Word::UnicodeSkip},
        {"deff", Word::DefaultFont},  {"par", Word::Par},           {"f", Word::Font},
        {"red", Word::Red},           {"green", Word::Green},       {"blue", Word::Blue},
        {"pard", Word::Pard},         {"ql", Word::Ql},             {"qc", Word::Qc},
        {"qr", Word::Qr},             {"qj", Word::Qj},             {"li", Word::Li},
        {"sl", Word::Sl},             {"slmult", Word::SlMult},     {"plain", Word::Plain},
        {"b", Word::Bold},            {"i", Word::Italic},          {"strike", Word::Strike},
        {"caps", Word::Caps},         {"scaps", Word::SmallCaps},   {"ul", Word::Ul},
        {"ulnone", Word::UlNone},     {"ulwave", Word::UlWave},     {"sub", Word::Sub},
        {"super", Word::Super},       {"nosupersub", Word::NoSuperSub}, {"fs", Word::FontSize},
        {"cf", Word::Colour},         {"highlight", Word::Highlight}};
    for (const auto& [w, id] : words) table[w] = {id, {}};
    return table;
  }();
  static const WordInfo kUnknown;
  auto it = kTable.find(name);
  return it == kTable.end() ? kUnknown : it->second;
}

// The target of a field instruction "HYPERLINK "url"" (switches such as \l ignored); empty otherwise.
std::string hyperlinkTarget(std::string_view inst) {
  // Example: ` HYPERLINK \o "tip" "target"` skips the \o switch with its quoted argument and
  // returns "target".
  auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  while (i < inst.size() && isSpace(inst[i])) ++i;
  constexpr std::string_view kWord = "HYPERLINK";
  // i never exceeds the size here, so the subtraction cannot wrap.
  if (inst.size() - i < kWord.size()) return {};
  for (std::size_t k = 0; k < kWord.size(); ++k)
    if ((inst[i + k] & ~0x20) != kWord[k]) return {};
  i += kWord.size();
  // The word must end at a space or quote: "HYPERLINKS" gives no target.
  if (i < inst.size() && !isSpace(inst[i]) && inst[i] != '"') return {};
  while (i < inst.size()) {
    while (i < inst.size() && isSpace(inst[i])) ++i;
    if (i >= inst.size()) break;
    if (inst[i] == '\\') {  // a switch and its argument
      // Steps over the backslash and the switch letter.
      i += 2;
      while (i < inst.size() && isSpace(inst[i])) ++i;
      if (i < inst.size() && inst[i] == '"') {
        auto end = inst.find('"', i + 1);
        i = end == std::string_view::npos ? inst.size() : end + 1;
      } else {
        while (i < inst.size() && !isSpace(inst[i])) ++i;
      }
      continue;
    }
    if (inst[i] == '"') {
      auto end = inst.find('"', i + 1);
      // An unclosed quote runs to the end of the instruction.
      if (end == std::string_view::npos) end = inst.size();
      return std::string(inst.substr(i + 1, end - i - 1));
    }
    // An unquoted target ends at a space or quote.
    auto start = i;
    while (i < inst.size() && !isSpace(inst[i]) && inst[i] != '"') ++i;
    return std::string(inst.substr(start, i - start));
  }
  return {};
}

// Reads in one pass. step() consumes one token, and reading stops at the end of input or when the
// outermost group closes.
class Reader {
public:
  explicit Reader(std::string_view in) : m_in(in) {
    // openGroup pushes only while the depth is at most kMaxDepth, so the stack holds at most the
    // base state plus kMaxDepth copies.
    m_stack.reserve(kMaxDepth + 1);  // never reallocates: m_state stays valid
    m_stack.emplace_back();
    m_state = &m_stack.back();
  }

  // After the loop, a pending high surrogate and a font entry with no closing ';' are still
  // handled. The document is moved out, so run() is meant to be called once.
  Document run() {
    while (m_pos < m_in.size() && !m_done) step();
    flushHighSurrogate();
    commitFontEntry();
    return std::move(m_doc);
  }

private:
  GroupState& state() { return *m_state; }

  void step() {
    char c = m_in[m_pos];
    if (c == '{' || c == '}') {
      ++m_pos;
      m_unicodeSkip = 0;
      if (c == '{')
        openGroup();
      else
        closeGroup();
      return;
    }
    // Raw line ends carry no text in RTF.
    if (c == '\r' || c == '\n') {
      ++m_pos;
      return;
    }
    bool skipping = m_unicodeSkip > 0;
    if (skipping) --m_unicodeSkip;
    // A starred \par is left to the general path.
    if (c == '\\' && !skipping && !m_starred && isPlainPar()) {  // the commonest word, read without the word table
      // Steps over "\par", then one space delimiter if present.
      m_pos += 4;
      if (m_pos < m_in.size() && m_in[m_pos] == ' ') ++m_pos;
      m_starred = false;
      m_groupStart = false;
      paragraphEnd();
      return;
    }
    if (c == '\\') {
      readEscape(skipping);
      return;
    }
    if (skipping) {
      ++m_pos;
      return;
    }
    readText();
  }

  // A \par without a parameter at the read position.
  bool isPlainPar() const {
    std::string_view rest = m_in.substr(m_pos);
    if (rest.size() < 4 || rest[1] != 'p' || rest[2] != 'a' || rest[3] != 'r') return false;
    // A following letter makes another word (such as \pard). A digit or '-' starts a parameter.
    return rest.size() == 4 || (!isLetter(rest[4]) && !isDigit(rest[4]) && rest[4] != '-');
  }

  void openGroup() {
    flushHighSurrogate();
    ++m_depth;
    m_groupStart = true;
    // Beyond the limit only counters change. Once overflowing, every nested group adds to
    // m_overflow, and skippingGroup drops their content.
    if (m_overflow > 0 || m_depth > kMaxDepth) {
      ++m_overflow;
      return;
    }
    m_stack.push_back(m_stack.back());
    m_state = &m_stack.back();
    m_dirty = true;
  }

  // A stray '}' at depth 0 is ignored.
  void closeGroup() {
    m_groupStart = false;
    if (m_depth == 0) return;
    --m_depth;
    if (m_overflow > 0) {
      --m_overflow;
      return;
    }
    flushHighSurrogate();
    // A font entry without a closing ';' is committed when its group closes.
    if (state().dest == Dest::FontTable) commitFontEntry();
    // The base state is never popped.
    if (m_stack.size() > 1) m_stack.pop_back();
    m_state = &m_stack.back();
    m_dirty = true;
    // Anything after the outermost '}' is left unread.
    if (m_depth == 0) m_done = true;  // the document's own group has ended
  }

  bool skippingGroup() { return m_overflow > 0 || state().dest == Dest::Skip || state().dest == Dest::BulletText; }

  // Plain text up to the next special byte.
  void readText() {
    std::size_t start = m_pos;
    std::string& buffer = m_scratch;
    buffer.clear();
    while (m_pos < m_in.size()) {
      char c = m_in[m_pos];
      if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n') break;
      auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x80)
        platform::appendUtf8(buffer, platform::ansiCodePoint(byte));
      else if (byte >= 0x20 || c == '\t')
        buffer += c;
      ++m_pos;
      if (state().dest == Dest::FontTable || state().dest == Dest::ColourTable) {
        if (c == ';') break;  // ends one table entry
      }
    }
    if (m_pos == start) ++m_pos;
    m_groupStart = false;
    if (skippingGroup()) return;
    if (state().dest == Dest::FontTable || state().dest == Dest::ColourTable) {
      // ';' is ASCII, so when present it is the buffer's last byte.
      bool entryEnds = !buffer.empty() && buffer.back() == ';';
      if (entryEnds) buffer.pop_back();
      if (state().dest == Dest::FontTable) {
        m_fontName += buffer;
        if (entryEnds) commitFontEntry();
      } else if (entryEnds) {
        // An entry with no \red, \green or \blue is automatic. For example, a table beginning with
        // ";" makes index 0 automatic.
        m_colours.push_back(m_colourSet ? std::optional<Colour>(m_colour) : std::nullopt);
        m_colour = {};
        m_colourSet = false;
      }
      return;
    }
    emitText(buffer);
  }

  void readEscape(bool skipping) {
    ++m_pos;  // the backslash
    if (m_pos >= m_in.size()) return;
    char c = m_in[m_pos];
    if (isLetter(c)) {
      ControlWord word = readControlWord();
      // \bin's raw bytes may contain braces or backslashes, so they are stepped over even while
      // skipping.
      if (word.name == "bin") {  // its bytes are skipped even inside skipped groups
        skipBinary(word);
        return;
      }
      if (!skipping) controlWord(word);
      m_groupStart = false;
      return;
    }
    ++m_pos;
    if (c == '\'') {
      // Example: \'e9 gives byte 0xE9, which is then mapped through the ANSI code page. Under a
      // fallback skip, the whole escape counts as one character.
      if (m_pos + 1 < m_in.size() && hexValue(m_in[m_pos]) >= 0 && hexValue(m_in[m_pos + 1]) >= 0) {
        auto byte = static_cast<unsigned char>(hexValue(m_in[m_pos]) * 16 + hexValue(m_in[m_pos + 1]));
        m_pos += 2;
        if (!skipping) emitCodePoint(platform::ansiCodePoint(byte));
      }
      return;  // a bad \'hh is dropped
    }
    if (skipping) return;
    switch (c) {
    case '\\':
    case '{':
    case '}': {
      char text[2] = {c, 0};
      emitText(std::string_view(text, 1));
      break;
    }
    case '~': emitCodePoint(0x00A0); break;
    case '_': emitCodePoint(0x2011); break;
    // A backslash before a raw line end acts as \par.
    case '\r':
    case '\n': paragraphEnd(); break;
    case '*':
      // \* counts only right after '{'. The flag is read by the next control word.
      if (m_groupStart) m_starred = true;
      return;  // the next word decides
    default: break;
    }
    m_groupStart = false;
  }

  // Reads letters, then an optional '-' with digits, then consumes one space delimiter. Digits
  // past ten are consumed but ignored, so the int64 cannot overflow. Example: \fs99999999999 keeps
  // 9999999999, which clamps to INT_MAX and then to 3276 half points.
  ControlWord readControlWord() {
    ControlWord word;
    const char* const begin = m_in.data();
    const char* const end = begin + m_in.size();
    const char* p = begin + m_pos;
    const char* nameStart = p;
    while (p < end && isLetter(*p)) ++p;
    word.name = std::string_view(nameStart, static_cast<std::size_t>(p - nameStart));
    bool negative = false;
    if (p + 1 < end && *p == '-' && isDigit(p[1])) {
      negative = true;
      ++p;
    }
    if (p < end && isDigit(*p)) {
      word.hasParam = true;
      std::int64_t value = 0;
      int digits = 0;
      for (; p < end && isDigit(*p); ++p, ++digits)
        if (digits < kMaxDigits) value = value * 10 + (*p - '0');
      if (negative) value = -value;
      value = std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
      word.param = static_cast<int>(value);
    }
    if (p < end && *p == ' ') ++p;  // the delimiter belongs to the word
    m_pos = static_cast<std::size_t>(p - begin);
    return word;
  }

  void skipBinary(const ControlWord& word) {
    // A zero or negative count skips nothing, and the count is capped at the remaining input.
    std::size_t count = word.param > 0 ? static_cast<std::size_t>(word.param) : 0;
    m_pos += std::min(count, m_in.size() - m_pos);
    m_groupStart = false;
  }

  void controlWord(const ControlWord& word) {
    bool starred = m_starred;
    m_starred = false;
    if (skippingGroup()) return;
    const WordInfo& info = lookupWord(word.name);
    Dest dest = state().dest;

    // Destinations first: a starred word we do not read skips its group.
    if (info.word == Word::FieldInst) {
      state().dest = Dest::FieldInst;
      clearFieldInst();
      return;
    }
    // Any other starred word, known or not, makes its group skipped.
    if (starred) {
      state().dest = Dest::Skip;
      return;
    }
    // Text of any destination that holds text.
    if (info.word == Word::Unicode) {
      int unit = word.param < 0 ? word.param + 65536 : word.param;
      emitUnicodeUnit(unit);
      m_unicodeSkip = state().unicodeSkip;
      return;
    }
    if (info.word == Word::Named) {
      emitText(info.text);
      return;
    }
    // Inside the font table only \f and skipped destinations matter. A new \f commits the previous
    // entry first.
    if (dest == Dest::FontTable) {
      if (info.word == Word::Font) {
        commitFontEntry();
        m_fontNumber = word.param;
      } else if (info.word == Word::SkippedDestination) {
        state().dest = Dest::Skip;
      }
      return;
    }
    if (dest == Dest::ColourTable) {
      // Colour components are clamped to 0..255 before narrowing.
      auto v = static_cast<std::uint8_t>(std::clamp(word.param, 0, 255));
      switch (info.word) {
      case Word::Red: m_colour.red = v; break;
      case Word::Green: m_colour.green = v; break;
      case Word::Blue: m_colour.blue = v; break;
      default: return;
      }
      m_colourSet = true;
      return;
    }
    if (dest == Dest::FieldInst) {
      if (info.word == Word::SkippedDestination) state().dest = Dest::Skip;
      return;
    }
    // A word with no parameter or a non-zero one switches on; \b0 switches off.
    bool on = !word.hasParam || word.param != 0;
    ParaFormat& para = state().para;
    CharState& chars = state().chars;
    switch (info.word) {
    case Word::FontTable:
      state().dest = Dest::FontTable;
      m_fontName.clear();
      m_fontNumber = -1;
      return;
    case Word::ColourTable: state().dest = Dest::ColourTable; return;
    case Word::FieldResult:
      // The link comes from the instruction read so far. It is kept in the group state, so it ends
      // with the result group.
      state().link = fieldLink();
      m_dirty = true;
      return;
    case Word::Field: clearFieldInst(); return;
    case Word::BulletText:
      state().dest = Dest::BulletText;
      // \pntext marks the paragraph as bulleted, and the text of its group is dropped.
      m_bullet = true;
      touchParagraph();
      return;
    case Word::SkippedDestination: state().dest = Dest::Skip; return;
    case Word::Par: paragraphEnd(); return;
    case Word::UnicodeSkip: state().unicodeSkip = std::clamp(word.hasParam ? word.param : 1, 0, kMaxUnicodeSkip); return;
    case Word::DefaultFont:
      m_defaultFont = word.param;
      m_dirty = true;
      return;
    // Paragraph properties.
    case Word::Pard: para = ParaFormat{}; break;
    case Word::Ql: para.align = Align::Left; break;
    case Word::Qc: para.align = Align::Centre; break;
    case Word::Qr: para.align = Align::Right; break;
    case Word::Qj: para.align = Align::Justify; break;
    case Word::Li: para.leftIndent = std::clamp(word.param, -kMaxIndentTwips, kMaxIndentTwips); break;
    case Word::Sl: para.lineSpacing = std::clamp(word.param, -kMaxLineSpacingTwips, kMaxLineSpacingTwips); break;
    case Word::SlMult: para.lineMultiple = on; break;
    // Character properties.
    case Word::Plain: chars = CharState{}; break;
    case Word::Bold: chars.bold = on; break;
    case Word::Italic: chars.italic = on; break;
    case Word::Strike: chars.strike = on; break;
    case Word::Caps: chars.allCaps = on; break;
    case Word::SmallCaps: chars.smallCaps = on; break;
    case Word::Ul: chars.underline = on ? Underline::Single : Underline::None; break;
    case Word::UlNone: chars.underline = Underline::None; break;
    case Word::UlWave: chars.underline = Underline::Wave; break;
    case Word::UlOther: chars.underline = Underline::Single; break;
    case Word::Sub: chars.script = Script::Sub; break;
    case Word::Super: chars.script = Script::Super; break;
    case Word::NoSuperSub: chars.script = Script::Normal; break;
    case Word::FontSize:
      chars.halfPoints = word.hasParam ? std::clamp(word.param, kMinHalfPoints, kMaxHalfPoints) : kDefaultHalfPoints;
      break;
    case Word::Font: chars.font = word.param; break;
    case Word::Colour: chars.colour = word.param; break;
    case Word::Highlight: chars.background = word.param; break;
    default: return;  // \rtf, \ansi, \ansicpg and every word not read here
    }
    // Paragraph words copy straight into the current paragraph. Character words only mark the
    // cached format stale.
    if (info.word >= Word::Pard && info.word <= Word::SlMult)
      touchParagraph();
    else
      m_dirty = true;
  }

  // The first definition of a font number wins, and its name is trimmed of spaces. An entry
  // without a number is dropped. The dirty flag is set because runs may now resolve to this font.
  void commitFontEntry() {
    if (m_fontNumber >= 0 && !m_fonts.contains(m_fontNumber)) {
      std::string_view name = m_fontName;
      auto first = name.find_first_not_of(' ');
      // An all-space name becomes the empty text, entry 0.
      name = first == std::string_view::npos ? std::string_view() : name.substr(first, name.find_last_not_of(' ') - first + 1);
      m_fonts.emplace(m_fontNumber, m_doc.fonts.add(name));
    }
    m_fontName.clear();
    m_fontNumber = -1;
    m_dirty = true;
  }

  std::optional<Colour> colourAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_colours.size()) return std::nullopt;
    return m_colours[static_cast<std::size_t>(index)];
  }

  // A number missing from the table falls back to the \deff font, then to entry 0.
  std::uint32_t fontEntry(int number) const {
    if (auto it = m_fonts.find(number); it != m_fonts.end()) return it->second;
    if (auto it = m_fonts.find(m_defaultFont); it != m_fonts.end()) return it->second;
    return 0;
  }

  void clearFieldInst() {
    m_fieldInst.clear();
    m_fieldLink.reset();
  }

  // The link of the current field instruction, read from it once however many results follow.
  std::uint32_t fieldLink() {
    // Cached until the instruction text grows (emitText resets it).
    if (!m_fieldLink) m_fieldLink = m_doc.links.add(hyperlinkTarget(m_fieldInst));
    return *m_fieldLink;
  }

  // Runs only when m_dirty is set. emitText reuses m_format otherwise.
  void resolveFormat() {
    const GroupState& s = state();
    const CharState& c = s.chars;
    CharFormat& f = m_format;
    f.font = fontEntry(c.font);
    f.halfPoints = c.halfPoints;
    f.bold = c.bold;
    f.italic = c.italic;
    f.strike = c.strike;
    f.allCaps = c.allCaps;
    f.smallCaps = c.smallCaps;
    f.underline = c.underline;
    f.script = c.script;
    f.colour = colourAt(c.colour);
    f.background = colourAt(c.background);
    f.link = s.link;
    m_dirty = false;
  }

  // Copies the group's paragraph format onto the last paragraph, so the format in force at its
  // latest text or \par wins.
  void touchParagraph() {
    if (state().dest != Dest::Text && state().dest != Dest::BulletText) return;
    auto& format = m_doc.paragraphs.back().format;
    format = state().para;
    format.bullet = m_bullet;
  }

  void emitText(std::string_view utf8) {
    if (utf8.empty() || skippingGroup()) return;
    // Flushing first puts a stranded high surrogate's U+FFFD before this text.
    flushHighSurrogate();
    switch (state().dest) {
    case Dest::Text:
      if (m_dirty) resolveFormat();
      touchParagraph();
      m_doc.append(utf8, m_format);
      break;
    case Dest::FontTable: m_fontName += utf8; break;
    case Dest::FieldInst:
      m_fieldInst += utf8;
      m_fieldLink.reset();
      break;
    default: break;
    }
  }

  // NUL is no text; a line feed ends the paragraph, as a backslash before a raw line end does.
  void emitCodePoint(char32_t cp) {
    // Runs hold no NUL.
    if (cp == 0) return;
    if (cp == '\n') {
      paragraphEnd();
      return;
    }
    std::string utf8;
    platform::appendUtf8(utf8, cp);
    emitText(utf8);
  }

  void emitUnicodeUnit(int unit) {
    if (unit < 0 || unit > 0xFFFF) {
      emitCodePoint(0xFFFD);
      return;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A second high surrogate turns the first into U+FFFD.
      flushHighSurrogate();
      m_highSurrogate = static_cast<char16_t>(unit);
      return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (m_highSurrogate == 0) {
        emitCodePoint(0xFFFD);
        return;
      }
      char32_t cp = 0x10000 + ((static_cast<char32_t>(m_highSurrogate) - 0xD800) << 10) +
                    (static_cast<char32_t>(unit) - 0xDC00);
      m_highSurrogate = 0;
      emitCodePoint(cp);
      return;
    }
    emitCodePoint(static_cast<char32_t>(unit));
  }

  // A high surrogate not followed by its low half becomes U+FFFD.
  void flushHighSurrogate() {
    if (m_highSurrogate == 0) return;
    m_highSurrogate = 0;
    emitCodePoint(0xFFFD);
  }

  // Only body text starts paragraphs. The new one takes the group's paragraph format, and the
  // bullet flag is cleared for it.
  void paragraphEnd() {
    if (skippingGroup() || state().dest != Dest::Text) return;
    flushHighSurrogate();
    touchParagraph();
    m_bullet = false;
    m_doc.newParagraph(state().para);
  }

  std::string_view m_in;
  std::size_t m_pos = 0;
  std::vector<GroupState> m_stack;
  GroupState* m_state = nullptr;
  int m_depth = 0;     // open groups, counted even beyond kMaxDepth
  int m_overflow = 0;  // open groups beyond kMaxDepth
  bool m_done = false;
  // True from '{' until something else is read, which decides whether \* counts.
  bool m_groupStart = false;
  bool m_starred = false;
  int m_unicodeSkip = 0;
  // 0 means no high surrogate is waiting.
  char16_t m_highSurrogate = 0;

  std::unordered_map<int, std::uint32_t> m_fonts;  // font number -> Document::fonts entry
  int m_defaultFont = -1;
  int m_fontNumber = -1;
  std::string m_fontName;
  // Indexed by the RTF colour number; an empty slot means automatic.
  std::vector<std::optional<Colour>> m_colours;
  Colour m_colour;
  bool m_colourSet = false;
  std::string m_fieldInst;
  std::optional<std::uint32_t> m_fieldLink;
  bool m_bullet = false;

  Document m_doc;
  // The format of emitted text, rebuilt when m_dirty is set.
  CharFormat m_format;
  bool m_dirty = true;
  std::string m_scratch;
};

} // namespace

// An exact, case-sensitive prefix with no leading whitespace allowed.
bool looksLikeRtf(std::string_view bytes) { return bytes.starts_with("{\\rtf"); }

// Gives nullopt only for a missing prefix. Otherwise malformed content is read as far as it goes
// and a document is always returned.
std::optional<Document> readRtf(std::string_view bytes) {
  if (!looksLikeRtf(bytes)) return std::nullopt;
  return Reader(bytes).run();
}

} // namespace korvane::rtf
