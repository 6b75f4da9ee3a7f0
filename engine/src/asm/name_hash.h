// A transparent hash for names looked up by view, cheap for short names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvitex::assembler {

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view name) const noexcept {
        std::size_t h = name.size();
        for (char16_t c : name) h = h * 131 + c;
        // Generated names differ in their last digits only; the multiply spreads their neighbouring sums
        // over the low bits that pick a slot, so linear probing does not run through long clusters.
        return std::size_t((std::uint64_t(h) * 0x9E3779B97F4A7C15u) >> 32);
    }
};

// Names are short: comparing them in a loop here costs less than a call to compare them.
inline bool sameName(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace orvitex::assembler
