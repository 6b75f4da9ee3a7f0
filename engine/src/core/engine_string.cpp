// Engine strings in the arena and the UTF-8, UTF-16 and ANSI (Windows-1252) conversions.
#include "core/engine_string.h"

#include <cstdint>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/arena.h"

namespace orvitex {
namespace {

// A string pointer lies this many bytes into its arena block.
constexpr std::size_t kPrefixBytes = kSysStringPrefixBytes;

// Windows-1252 bytes 0x80-0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// blockToString and stringToBlock form an inverse pair. Adding the prefix to a block gives the
// string pointer, and subtracting it gives back the block that the arena functions take.
char16_t* blockToString(void* block) {
    return reinterpret_cast<char16_t*>(static_cast<std::uint8_t*>(block) + kPrefixBytes);
}
void* stringToBlock(char16_t* s) { return reinterpret_cast<std::uint8_t*>(s) - kPrefixBytes; }

// Stores the byte count, twice the unit count, in the 4 bytes directly before the first unit,
// where sysStringLength reads it. Callers keep bytes within 32 bits.
void setLength(char16_t* s, std::size_t bytes) {
    const auto count = static_cast<std::uint32_t>(bytes);
    std::memcpy(reinterpret_cast<std::uint8_t*>(s) - 4, &count, 4);
}

// Chooses 1 to 4 UTF-8 bytes by range. For example, U+00E9 gives 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Code points from 0x10000 upward become a surrogate pair. For example, U+1F600 minus 0x10000 is
// 0xF600, which gives 0xD83D and 0xDE00.
void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

}  // namespace

EngineString allocSysStringLen(std::int32_t n) {
    // Because n <= 0 gives null, the zero-length string comes only from allocSysString.
    if (n <= 0) return nullptr;
    std::size_t bytes = static_cast<std::size_t>(n) * 2;
    // The byte count must fit the 32-bit prefix with room left for the terminator.
    if (bytes > std::numeric_limits<std::uint32_t>::max() - 2) return nullptr;
    // The block holds the prefix, the units and a 2-byte terminator. For example, n = 3 asks for
    // 16 + 6 + 2 = 24 bytes.
    void* block = arenaAllocateUninitialised(kPrefixBytes + bytes + 2);
    if (!block) return nullptr;
    char16_t* s = blockToString(block);
    setLength(s, bytes);
    s[n] = 0;  // the units are the caller's to write
    return s;
}

EngineString allocSysStringCopy(const char16_t* text, std::int32_t n) {
    EngineString s = allocSysStringLen(n);
    if (s && text) std::memcpy(s, text, static_cast<std::size_t>(n) * 2);
    return s;
}

EngineString allocSysString(const char16_t* text) {
    if (!text) return nullptr;
    std::size_t n = textLength(text);
    if (n == 0) {
        // A zero-length string is a real string, distinct from null.
        void* block = arenaAllocate(kPrefixBytes + 2);
        return block ? blockToString(block) : nullptr;
    }
    // This bound keeps n within int32 and n * 2 within the 32-bit prefix.
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)) return nullptr;
    return allocSysStringCopy(text, static_cast<std::int32_t>(n));
}

std::int32_t freeSysString(EngineString s) {
    if (s) arenaFree(stringToBlock(s));
    return 0;
}

EngineString appendSysString(EngineString s, const char16_t* text, std::int32_t n) {
    // When there is nothing to append, s is returned as it is, even when it is null.
    if (n <= 0) return s;
    // A null s counts as the empty text, so the result is a plain copy of text.
    if (!s) return allocSysStringCopy(text, n);
    const std::size_t length = static_cast<std::size_t>(sysStringLength(s));
    const std::size_t total = length + static_cast<std::size_t>(n);
    if (total > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)) return nullptr;
    // Growing in place keeps s's address. memmove tolerates text that lies inside s.
    if (arenaResizeInPlace(stringToBlock(s), kPrefixBytes + total * 2 + 2)) {
        std::memmove(s + length, text, static_cast<std::size_t>(n) * 2);
    } else {
        // The new string is filled before s is freed, because text may point into s.
        EngineString grown = allocSysStringLen(static_cast<std::int32_t>(total));
        if (!grown) return nullptr;
        std::memcpy(grown, s, length * 2);
        std::memcpy(grown + length, text, static_cast<std::size_t>(n) * 2);
        freeSysString(s);
        s = grown;
    }
    // Both paths end here. In-place growth leaves the old count and no terminator at the new end.
    setLength(s, total * 2);
    s[total] = 0;
    return s;
}

EngineString replaceSysString(EngineString s, const char16_t* text, std::int32_t n) {
    // With no s this is a plain copy, and n <= 0 then gives null.
    if (!s) return allocSysStringCopy(text, n);
    const std::size_t bytes = static_cast<std::size_t>(n) * 2;
    if (arenaResizeInPlace(stringToBlock(s), kPrefixBytes + bytes + 2, true)) {
        // Short texts unit by unit: text lies at or after s when it is s's own.
        if (n <= 8 && text >= s) {
            for (std::int32_t i = 0; i < n; ++i) s[i] = text[i];
        } else {
            // memmove handles text that overlaps s in either direction.
            std::memmove(s, text, bytes);
        }
        // For example, replacing a 10-unit s with 4 units sets the count to 8 bytes and puts the
        // terminator at unit 4.
        setLength(s, bytes);
        s[n] = 0;
        return s;
    }
    // The fresh copy is made before s is freed, so text inside s is still readable.
    EngineString fresh = allocSysStringCopy(text, n);
    if (!fresh) return nullptr;
    freeSysString(s);
    return fresh;
}

// Aligned 16-byte blocks never cross a page, so the scan may read past the terminator within its block;
// the address and thread sanitizers would report those bytes (freed, or written by another thread),
// hence their exemption.
#if defined(__SSE2__)
__attribute__((no_sanitize("address", "thread")))
#endif
std::size_t textLength(const char16_t* text) {
    if (!text) return 0;
#if defined(__SSE2__)
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    // Only an even address keeps whole units aligned within the 16-byte blocks. Odd addresses take
    // the plain loop below.
    if ((address & 1) == 0) {
        // The address is rounded down to the aligned block that holds the text, so every load is
        // aligned and starts at or before the text.
        const char* block = reinterpret_cast<const char*>(address & ~std::uintptr_t(15));
        const __m128i zero = _mm_setzero_si128();
        // Loads written out here, not in a helper: the sanitizer exemption covers this function only.
        __m128i chunk = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
        // cmpeq_epi16 sets both bytes of each zero unit, and movemask turns them into one bit per
        // byte.
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, zero)));
        mask &= ~0u << (address & 15);  // not the characters before the text
        while (mask == 0) {
            block += 16;
            chunk = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
            mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, zero)));
        }
        // ctz gives the byte offset of the first zero unit in the block. Subtracting the text's
        // offset and halving gives the unit count. For example, a text at block offset 4 with its
        // zero at offset 10 gives (10 - 4) / 2 = 3.
        return std::size_t(block + __builtin_ctz(mask) - reinterpret_cast<const char*>(text)) / 2;
    }
#endif
    // This portable loop also handles odd addresses.
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one combines into one code point. For example, 0xD83D
        // 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate with no partner, whether high or low, becomes U+FFFD.
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
    // ASCII, the usual text, a character a byte without the checks below.
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    // The ASCII prefix is widened byte by byte. When that prefix is the whole text, the decoding
    // loop is skipped.
    std::u16string out(i, u'\0');
    for (std::size_t k = 0; k < i; ++k) out[k] = char16_t(static_cast<unsigned char>(text[k]));
    if (i == text.size()) return out;
    // Reserving the byte count is enough, since no sequence yields more UTF-16 units than it has
    // bytes.
    out.reserve(text.size());
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        char32_t c;
        std::size_t extra;
        if (b < 0x80) {
            c = b;
            extra = 0;
        } else if (b >= 0xC2 && b <= 0xDF) {
            c = b & 0x1F;
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c = b & 0x0F;
            extra = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            c = b & 0x07;
            extra = 3;
        } else {
            out += u'\xFFFD';
            ++i;
            continue;
        }
        std::size_t j = 1;
        // Reads up to extra continuation bytes. It stops at the end of the text or at a byte not
        // of the form 10xxxxxx, and j ends as one more than the number read.
        for (; j <= extra && i + j < text.size(); ++j) {
            auto t = static_cast<unsigned char>(text[i + j]);
            if ((t & 0xC0) != 0x80) break;
            c = (c << 6) | (t & 0x3F);
        }
        // Three- and four-byte forms are checked after decoding. For example, E0 80 80 decodes to
        // 0, which is below 0x800, so it is rejected.
        bool overlong = (extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF));
        if (j <= extra || overlong || (c >= 0xD800 && c <= 0xDFFF)) {
            out += u'\xFFFD';
            // A bad sequence consumes its lead byte and the continuation bytes read as one U+FFFD.
            // A byte that broke the sequence is decoded on the next pass.
            i += j;
            continue;
        }
        appendUtf16(out, c);
        i += j;
    }
    return out;
}

std::string utf16ToAnsi(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        // ASCII and 0xA0-0xFF have the same codes in the code page, so these units pass through as
        // bytes.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        char mapped = '?';
        // Other units are searched in the 32-entry table, where position k stands for byte 0x80 +
        // k. Zero entries are skipped so they never match.
        for (int k = 0; k < 32; ++k) {
            if (kCp1252High[k] && kCp1252High[k] == c) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

std::u16string ansiToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto b = static_cast<unsigned char>(ch);
        // Only 0x80-0x9F differ from Latin-1; every other byte maps to the unit of the same value.
        if (b >= 0x80 && b <= 0x9F) {
            char16_t m = kCp1252High[b - 0x80];
            out += m ? m : static_cast<char16_t>(b);  // undefined bytes map to the C1 control of that value
        } else {
            out += static_cast<char16_t>(b);
        }
    }
    return out;
}

std::u16string toLowerAscii(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return out;
}

// Only U+0020 is trimmed, and tabs and other white space stay. The result views the input, so it
// is valid only as long as text is.
std::u16string_view trimBlanks(std::u16string_view text) {
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    return text;
}

std::int32_t writeTwoCallBuffer(std::string_view text, char* buffer) {
    if (buffer) {
        // Exactly size bytes are copied and then a zero is added, so text need not be terminated.
        // The buffer must hold size + 1 bytes.
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = 0;
    }
    return static_cast<std::int32_t>(text.size());
}

}  // namespace orvitex
