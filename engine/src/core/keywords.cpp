// The keyword list and the keyword map built from it.
#include "core/keywords.h"

#include <array>
#include <string>
#include <unordered_map>

#include "core/engine_string.h"

namespace orvitex {
namespace {

constexpr std::array<std::u16string_view, std::size_t(Keyword::None)> kKeywords = {
    u"Alias",      u"And",        u"As",          u"Break",       u"Byte",       u"BytePtr",
    u"Case",       u"Character",  u"CharacterPtr", u"CreateImportFile", u"Currency", u"CurrencyPtr",
    u"DeclareFunction", u"Default", u"Define",    u"Dim",         u"Double",     u"DoublePtr",
    u"DyLibImport", u"DyLibImportC", u"Else",     u"EndDyLibImport", u"EndFunction", u"EndIf",
    u"EndSelect",  u"Export",     u"Float",       u"FloatPtr",    u"For",        u"Function",
    u"Goto",       u"If",         u"Import",      u"IncludeSourceFile", u"IncludePath", u"Integer",
    u"IntegerPtr", u"Let",        u"Link",        u"LinkPath",    u"Long",       u"LongPtr",
    u"Next",       u"Or",         u"Repeat",      u"Return",      u"Select",     u"Step",
    u"String",     u"StringPtr",  u"To",          u"Until",       u"Wend",       u"While",
    u"Word",       u"WordPtr",    u"XOr"};

// Looked up by a view of the word, without making a string of it; a plain multiplicative hash suits
// words this short.
struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view text) const noexcept {
        std::size_t h = text.size();
        for (char16_t c : text) h = h * 131 + c;
        return h;
    }
};
using KeywordMap = std::unordered_map<std::u16string, std::u16string_view, KeyHash, std::equal_to<>>;

// The shortest and the longest keyword: a word of another length needs no lookup.
constexpr std::size_t kShortestKeyword = [] {
    std::size_t n = kKeywords.front().size();
    for (std::u16string_view k : kKeywords) n = k.size() < n ? k.size() : n;
    return n;
}();
constexpr std::size_t kLongestKeyword = [] {
    std::size_t n = 0;
    for (std::u16string_view k : kKeywords) n = k.size() > n ? k.size() : n;
    return n;
}();

// Filled once; refilling from the same list would store the same entries again.
const KeywordMap& keywordMap() {
    static const auto* map = [] {
        auto* m = new KeywordMap();
        m->reserve(kKeywordMapSlots);
        for (std::u16string_view k : kKeywords) (*m)[toLowerAscii(k)] = k;
        return m;
    }();
    return *map;
}

}  // namespace

static_assert(kKeywords[std::size_t(Keyword::Alias)] == u"Alias" && kKeywords[std::size_t(Keyword::If)] == u"If" &&
              kKeywords[std::size_t(Keyword::Select)] == u"Select" && kKeywords[std::size_t(Keyword::XOr)] == u"XOr");

std::span<const std::u16string_view> keywordList() { return kKeywords; }

namespace {

// The lower-case keywords in an open-addressing table: the lexer asks for every word of every line, so
// a lookup is a short hash of three characters and the length, and one or two comparisons.
constexpr std::size_t kKeywordSlots = 256;

std::size_t keywordSlot(std::u16string_view word) {
    return (word.size() * 131 + word[0] * 31 + word[word.size() / 2] * 7 + word.back()) & (kKeywordSlots - 1);
}

struct KeywordTable {
    std::u16string lower[std::size(kKeywords)];
    std::u16string_view slots[kKeywordSlots];
    std::uint8_t places[kKeywordSlots] = {};  // the slot's keyword's place in the list
    KeywordTable() {
        for (std::size_t k = 0; k < std::size(kKeywords); ++k) {
            lower[k] = toLowerAscii(kKeywords[k]);
            std::size_t slot = keywordSlot(lower[k]);
            while (!slots[slot].empty()) slot = (slot + 1) & (kKeywordSlots - 1);
            slots[slot] = lower[k];
            places[slot] = std::uint8_t(k);
        }
    }
};

}  // namespace

bool isKeyword(std::u16string_view lowerCaseWord) { return keywordOf(lowerCaseWord) != Keyword::None; }

Keyword keywordOf(std::u16string_view lowerCaseWord) {
    if (lowerCaseWord.size() < kShortestKeyword || lowerCaseWord.size() > kLongestKeyword) return Keyword::None;
    static const KeywordTable* const table = new KeywordTable();
    const std::size_t n = lowerCaseWord.size();
    const char16_t* word = lowerCaseWord.data();
    for (std::size_t slot = keywordSlot(lowerCaseWord);; slot = (slot + 1) & (kKeywordSlots - 1)) {
        const std::u16string_view candidate = table->slots[slot];
        if (candidate.empty()) return Keyword::None;
        // Keywords are short: a loop here costs less than the call a comparison makes.
        if (candidate.size() != n || candidate[0] != word[0]) continue;
        std::size_t i = 1;
        while (i < n && candidate[i] == word[i]) ++i;
        if (i == n) return Keyword(table->places[slot]);
    }
}

std::u16string_view keywordAsWritten(std::u16string_view lowerCaseWord) {
    const auto& map = keywordMap();
    auto it = map.find(lowerCaseWord);
    return it == map.end() ? std::u16string_view() : it->second;
}

}  // namespace orvitex
