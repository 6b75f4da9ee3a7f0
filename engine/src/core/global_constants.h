// The process-wide table of global constants ("#" + identifier, keyed in lower case). It is locked: hosts
// change it from several threads, and every compile works on a snapshot taken when it starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvitex {

// type 5 integer (value low 32 bits, zero-extended), 6 currency (amount x 10000), 8 double (bits in value), or 0 for a
// string constant whose text is in text.
struct GlobalConstant {
    std::int64_t value = 0;
    std::int16_t type = 0;
    std::u16string text;
};

using GlobalConstantTable = std::unordered_map<std::u16string, GlobalConstant>;

// Adds or replaces; the name is trimmed of blanks and lower-cased. 0, ErrInvalidArgument, ErrConstantName,
// ErrOutOfMemory.
std::int32_t setGlobalConstant(std::u16string_view name, const GlobalConstant& constant);
// The name is lower-cased, not trimmed; a missing entry is no error. 0 or ErrInvalidArgument.
std::int32_t removeGlobalConstant(std::u16string_view name);

// A copy of the whole table (keys lower case, with "#").
GlobalConstantTable snapshotGlobalConstants();
// Removes every constant (tests).
void clearGlobalConstants();

}  // namespace orvitex
