// Opcode numbers, operand kinds and per-opcode facts generated from opcodes.def.
#pragma once

#include <cstdint>

namespace orvitex::vm {

// Stack-effect marker: the count depends on the operand or the frame.
inline constexpr int kVariable = -1;

enum class OperandKind : uint8_t {
    None, Count, DebugPos, Type, RetType, CodeOffset, Currency, Real, String,
    Global, Local, GlobalInc, LocalInc, Branch, Runtime,
};

enum class Opcode : uint16_t {
#define ORVITEX_OPCODE(code, name, mnemonic, operand, pops, pushes, method) name = code,
#include "vm/opcodes.def"
#undef ORVITEX_OPCODE
};

struct OpcodeInfo {
    uint16_t code;
    const char* name;
    const char* mnemonic;  // "" when only declarations emit the opcode
    OperandKind operand;
    int pops;              // kVariable when the operand or the frame decides
    int pushes;
};

// Every opcode in numeric order.
inline constexpr OpcodeInfo kOpcodeTable[] = {
#define ORVITEX_OPCODE(code, name, mnemonic, operand, pops, pushes, method) \
    {code, #name, mnemonic, OperandKind::operand, pops, pushes},
#include "vm/opcodes.def"
#undef ORVITEX_OPCODE
};

// Opcodes run from 0 to 171; one past the highest for lookup tables.
inline constexpr unsigned kOpcodeLimit = 172;

// The row of an opcode, or null when the number is not an instruction.
inline const OpcodeInfo* findOpcode(unsigned code) {
    for (const OpcodeInfo& info : kOpcodeTable)
        if (info.code == code) return &info;
    return nullptr;
}

inline constexpr bool isKnownOpcode(unsigned code) {
    for (const OpcodeInfo& info : kOpcodeTable)
        if (info.code == code) return true;
    return false;
}

}  // namespace orvitex::vm
