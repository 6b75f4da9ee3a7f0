// Tokens of one listing line, and the type names that listing operands use.
#include "asm/listing_tokenizer.h"

#include <array>

namespace orvitex::assembler {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

char16_t lowerChar(char16_t c) {
    if (c >= u'A' && c <= u'Z') return char16_t(c + 32);
    if (c < 0xC0) return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return char16_t(c + 32);
    if (c >= 0x400 && c <= 0x40F) return char16_t(c + 80);
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs capitals with the following code, except in the 0x139-0x148 and
        // 0x179-0x17E runs, where the capital has the odd code.
        bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddCapitals ? (c & 1) : !(c & 1)) return char16_t(c + 1);
    }
    return c;
}

struct NamedType {
    std::u16string_view name;
    int32_t code;
};

constexpr std::array<NamedType, 18> kTypeNames{{
    {u"byte", 1},          {u"word", 2},           {u"character", 3},     {u"long", 4},
    {u"integer", 5},       {u"currency", 6},       {u"float", 7},         {u"double", 8},
    {u"string", 9},        {u"byteptr", 261},      {u"wordptr", 517},     {u"characterptr", 773},
    {u"longptr", 1029},    {u"integerptr", 1285},  {u"currencyptr", 1541}, {u"floatptr", 1797},
    {u"doubleptr", 2053},  {u"stringptr", 2309},
}};

constexpr std::array<NamedType, 10> kResultTypeNames{{
    {u"(empty)", 0}, {u"(byte)", 1},     {u"(word)", 2},  {u"(character)", 3}, {u"(long)", 4},
    {u"(integer)", 5}, {u"(currency)", 6}, {u"(float)", 7}, {u"(double)", 8},  {u"(string)", 9},
}};

}  // namespace

void ListingTokenizer::reset(std::u16string_view line, bool keepCase) {
    if (keepCase) {
        m_text = line.data();
    } else {
        m_line.assign(line);
        m_text = m_line.data();
    }
    m_size = line.size();
    m_position = 0;
    m_keepCase = keepCase;
}

std::u16string_view ListingTokenizer::nextView() {
    const char16_t* const text = m_text;
    const std::size_t size = m_size;
    std::size_t position = m_position;
    while (position < size && isBlank(text[position])) ++position;
    m_position = position;
    // A comment ends the tokens; the position stays on the ";" so every later token is empty too.
    if (position >= size || text[position] == u';') return {};
    const std::size_t start = position;
    bool quoted = false;
    for (; position < size; ++position) {
        const char16_t c = text[position];
        if (c > u';') continue;  // above every character that ends or quotes a token
        if (isBlank(c) || c == u';') break;
        if (c == u'"') {
            // The token runs to the next double quote, which ends it.
            quoted = true;
            ++position;
            while (position < size && text[position] != u'"') ++position;
            if (position < size) ++position;
            break;
        }
    }
    m_position = position;
    if (!quoted && !m_keepCase)
        for (std::size_t k = start; k < position; ++k) m_line[k] = lowerChar(m_line[k]);
    return std::u16string_view(text + start, position - start);
}

std::u16string foldCase(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) c = lowerChar(c);
    return out;
}

int32_t typeCodeFromName(std::u16string_view name) {
    for (const NamedType& t : kTypeNames)
        if (t.name == name) return t.code;
    return -1;
}

int32_t plainTypeCodeFromName(std::u16string_view name) {
    int32_t code = typeCodeFromName(name);
    return code >= 1 && code <= 9 ? code : -1;
}

int32_t resultTypeCodeFromName(std::u16string_view name) {
    for (const NamedType& t : kResultTypeNames)
        if (t.name == name) return t.code;
    return -1;
}

}  // namespace orvitex::assembler
