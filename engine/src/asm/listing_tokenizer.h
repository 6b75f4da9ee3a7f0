// Tokens of one listing line, and the type names that listing operands use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvitex::assembler {

// Reads the tokens of one listing line. A ";" outside quotes starts a comment that ends the
// line's tokens; a token that holds a double quote runs to the next one (blanks, tabs and ";"
// included); tokens are folded to lower case unless they hold a quote or the line keeps case.
class ListingTokenizer {
public:
    void reset(std::u16string_view line, bool keepCase);
    // The next token, or the empty text at the end of the line's tokens.
    std::u16string next() { return std::u16string(nextView()); }
    // The same token in place: valid until the next reset, and while the line handed to reset lives.
    // A token is folded to lower case where it stands in line().
    std::u16string_view nextView();
    std::u16string_view line() const { return {m_text, m_size}; }
    bool keepCase() const { return m_keepCase; }

private:
    // A line that keeps its case is read where it stands; one to be folded is copied first.
    std::u16string m_line;
    const char16_t* m_text = nullptr;
    std::size_t m_size = 0;
    std::size_t m_position = 0;  // 0-based index of the next unread character
    bool m_keepCase = false;
};

// Lower-case form of a text: ASCII and the Latin-1, Greek and Cyrillic capitals.
std::u16string foldCase(std::u16string_view text);

// Code of one of the eighteen type names ("byte" .. "string", "byteptr" .. "stringptr"), or -1.
int32_t typeCodeFromName(std::u16string_view name);
// Code of one of the nine plain type names "byte" .. "string", or -1.
int32_t plainTypeCodeFromName(std::u16string_view name);
// Code of a result-type name "(empty)" .. "(string)", or -1.
int32_t resultTypeCodeFromName(std::u16string_view name);

inline bool isPointerType(int32_t type) { return (type & 0xFF) == 5 && (type >> 8) >= 1 && (type >> 8) <= 9; }

}  // namespace orvitex::assembler
