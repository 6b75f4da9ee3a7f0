// Case mapping through the C library's fixed "C.UTF-8" character classes, never the process locale.
// Without that locale only ASCII and Latin-1 letters are mapped.
#include "runtime/case_mapping.h"

#include <locale.h>
#include <wctype.h>

namespace orvitex::runtime {
namespace {

locale_t unicodeLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return locale;
}

bool isSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Latin-1 fallback: the letters U+00C0-U+00DE and U+00E0-U+00FE pair up 32 apart, except the signs
// U+00D7 and U+00F7.
char16_t latinUpper(char16_t c) {
    if (c >= u'a' && c <= u'z') return char16_t(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 32);
    if (c == 0xFF) return 0x178;
    return c;
}
char16_t latinLower(char16_t c) {
    if (c >= u'A' && c <= u'Z') return char16_t(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
    if (c == 0x178) return 0xFF;
    return c;
}

template <bool Upper>
void mapUnits(std::span<char16_t> text) {
    const locale_t locale = unicodeLocale();
    for (char16_t& c : text) {
        if (c < 0x80) {  // ASCII maps by itself in every table: only the letters change
            c = Upper ? latinUpper(c) : latinLower(c);
            continue;
        }
        if (isSurrogate(c)) continue;
        if (locale == locale_t(nullptr)) {
            c = Upper ? latinUpper(c) : latinLower(c);
            continue;
        }
        const wint_t mapped = Upper ? towupper_l(wint_t(c), locale) : towlower_l(wint_t(c), locale);
        if (mapped <= 0xFFFF && !isSurrogate(char16_t(mapped))) c = char16_t(mapped);
    }
}

}  // namespace

void toUpperUnits(std::span<char16_t> text) { mapUnits<true>(text); }
void toLowerUnits(std::span<char16_t> text) { mapUnits<false>(text); }

}  // namespace orvitex::runtime
