// The process-wide table of global constants ("#" + identifier, keyed in lower case). It is locked: hosts
// change it from several threads, and every compile works on a snapshot taken when it starts. A change
// makes a new table, so a snapshot is the table itself, shared.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvitex {

// A named constant: type 5 integer (value low 32 bits, zero-extended), 6 currency (amount x 10000), 8 double
// (bits in value), or 0 for a string constant whose text is in text. The compiler keeps its own, the
// built-in and the host's constants alike.
struct GlobalConstant {
    std::int64_t value = 0;
    std::int16_t type = 0;
    std::u16string text;
    bool exported = false;  // a script's own constant that goes into an import file; never a host's
    bool operator==(const GlobalConstant&) const = default;
};

// Constant tables are looked up by a view of the name, without making a string of it.
struct ConstantNameHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view name) const noexcept { return std::hash<std::u16string_view>{}(name); }
};
using GlobalConstantTable = std::unordered_map<std::u16string, GlobalConstant, ConstantNameHash, std::equal_to<>>;

// Adds or replaces; the name is trimmed of blanks and lower-cased. 0, ErrInvalidArgument, ErrConstantName,
// ErrOutOfMemory.
std::int32_t setGlobalConstant(std::u16string_view name, const GlobalConstant& constant);
// The same from the parts of the constant; nothing is allocated when the table already holds it.
std::int32_t setGlobalConstant(std::u16string_view name, std::int16_t type, std::int64_t value, std::u16string_view text);
// The name is lower-cased, not trimmed; a missing entry is no error. 0 or ErrInvalidArgument.
std::int32_t removeGlobalConstant(std::u16string_view name);

// The whole table as it stands (keys lower case, with "#"); later changes make a new table and leave this one
// as it is.
std::shared_ptr<const GlobalConstantTable> snapshotGlobalConstants();
// Removes every constant (tests).
void clearGlobalConstants();

}  // namespace orvitex
