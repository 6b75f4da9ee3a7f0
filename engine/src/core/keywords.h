// The language's keywords: the ordered list and the map keyed by lower-case form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvitex {

// Number of slots the keyword map is created with.
constexpr std::size_t kKeywordMapSlots = 512;

// The 57 keywords as written, in their fixed order.
std::span<const std::u16string_view> keywordList();

// True when the exact text is a keyword in lower case ("if", not "If"): callers pass lower-cased words.
bool isKeyword(std::u16string_view lowerCaseWord);

// The keywords by their place in the list, for code that tells them apart after one lookup.
enum class Keyword : std::uint8_t {
    Alias, And, As, Break, Byte, BytePtr, Case, Character,
    CharacterPtr, CreateImportFile, Currency, CurrencyPtr, DeclareFunction, Default, Define, Dim,
    Double, DoublePtr, DyLibImport, DyLibImportC, Else, EndDyLibImport, EndFunction, EndIf,
    EndSelect, Export, Float, FloatPtr, For, Function, Goto, If,
    Import, IncludeSourceFile, IncludePath, Integer, IntegerPtr, Let, Link, LinkPath,
    Long, LongPtr, Next, Or, Repeat, Return, Select, Step,
    String, StringPtr, To, Until, Wend, While, Word, WordPtr,
    XOr,
    None  // no keyword
};

// The keyword of a lower-case word, or Keyword::None.
Keyword keywordOf(std::u16string_view lowerCaseWord);

// The keyword as written for a lower-case key; empty when it is none.
std::u16string_view keywordAsWritten(std::u16string_view lowerCaseWord);

}  // namespace orvitex
