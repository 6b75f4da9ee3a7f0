// The language's keywords: the ordered list and the map keyed by lower-case form.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace orvitex {

// Number of slots the keyword map is created with.
constexpr std::size_t kKeywordMapSlots = 512;

// The 57 keywords as written, in their fixed order.
std::span<const std::u16string_view> keywordList();

// True when the exact text is a keyword in lower case ("if", not "If"): callers pass lower-cased words.
bool isKeyword(std::u16string_view lowerCaseWord);

// The keyword as written for a lower-case key; empty when it is none.
std::u16string_view keywordAsWritten(std::u16string_view lowerCaseWord);

}  // namespace orvitex
