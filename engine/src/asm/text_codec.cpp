// Text conversions of the assembler: UTF-16 to and from UTF-8, the ANSI code page, file paths.
#include "asm/text_codec.h"

namespace orvitex::assembler {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 0x80-0x9F; the other bytes equal their code points, and so do the five bytes that
// the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D), which become the C1 controls.
constexpr char16_t kAnsiHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void appendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(char16_t(0xD800 + (cp >> 10)));
        out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(char16_t(cp));
    }
}

}  // namespace

std::string toUtf8(std::u16string_view text) {
    // ASCII, the usual text, a byte a character without the checks below.
    std::size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
    std::string out(ascii, '\0');
    for (std::size_t i = 0; i < ascii; ++i) out[i] = char(text[i]);
    if (ascii == text.size()) return out;
    out.reserve(text.size());
    for (std::size_t i = ascii; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string fromUtf8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto b = uint8_t(bytes[i]);
        if (b < 0x80) {  // runs of ASCII, the common case
            out.push_back(char16_t(b));
            ++i;
            continue;
        }
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + std::size_t(extra) >= bytes.size()) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        uint32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            auto c = uint8_t(bytes[i + std::size_t(k)]);
            if ((c & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        if (!valid || cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        appendCodePoint(out, cp);
        i += std::size_t(extra) + 1;
    }
    return out;
}

void fromAnsi(std::string_view bytes, char16_t* to) {
    // Every byte widened first, in a loop the compiler vectorises; only a text with bytes 0x80-0x9F
    // is passed again for them.
    const auto* from = reinterpret_cast<const uint8_t*>(bytes.data());
    uint8_t high = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        to[i] = char16_t(from[i]);
        high |= uint8_t(from[i] & 0x80);
    }
    if (high == 0) return;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (from[i] >= 0x80 && from[i] < 0xA0) to[i] = kAnsiHigh[from[i] - 0x80];
}

std::string nativePath(std::u16string_view path) {
    std::string out = toUtf8(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::u16string decimalText(int64_t value) {
    std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace orvitex::assembler
