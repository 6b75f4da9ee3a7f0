// A transparent hash for names looked up by view, cheap for short names.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvitex::assembler {

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view name) const noexcept {
        std::size_t h = name.size();
        for (char16_t c : name) h = h * 131 + c;
        return h;
    }
};

}  // namespace orvitex::assembler
