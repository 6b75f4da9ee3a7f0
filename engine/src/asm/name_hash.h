// A transparent hash for names looked up by view, cheap for short names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace orvitex::assembler {

struct NameHash {
    using is_transparent = void;
    // Four characters a step, the last four overlapping the step before; shorter names in one step.
    std::size_t operator()(std::u16string_view name) const noexcept {
        constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
        const char16_t* p = name.data();
        const std::size_t n = name.size();
        std::uint64_t h = n;
        if (n >= 4) {
            const char16_t* last = p + n - 4;
            for (; p < last; p += 4) h = (h ^ load64(p)) * kMultiplier;
            h = (h ^ load64(last)) * kMultiplier;
        } else if (n >= 2) {
            h = (h ^ (std::uint64_t(load32(p)) | std::uint64_t(load32(p + n - 2)) << 32)) * kMultiplier;
        } else if (n == 1) {
            h = (h ^ p[0]) * kMultiplier;
        }
        // Generated names differ in their last digits only: folding the high bits down spreads them over
        // the low bits that pick a slot, so linear probing does not run through long clusters.
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93u;
        h ^= h >> 32;
        return std::size_t(h);
    }

private:
    static std::uint64_t load64(const char16_t* p) noexcept {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static std::uint32_t load32(const char16_t* p) noexcept {
        std::uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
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
