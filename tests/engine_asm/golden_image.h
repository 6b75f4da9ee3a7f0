// The golden listing and the exact image it assembles to, shared by the image and run tests.
#pragma once

#include <cstdint>
#include <vector>

namespace orvitex::assembler::testing {

// Builds expected image bytes field by field.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& u8(uint8_t v) {
        data.push_back(v);
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Bytes& u64(uint64_t v) { return u32(uint32_t(v)).u32(uint32_t(v >> 32)); }
    Bytes& text(const char* s) {
        for (const char* p = s; *p; ++p) u8(uint8_t(*p));
        return u8(0);
    }
    Bytes& instr(uint16_t opcode, int64_t operand) { return u16(opcode).u64(uint64_t(operand)); }
    Bytes& header(int32_t signature, uint32_t globals, uint32_t strings, uint32_t exports, uint32_t code,
                  uint32_t debugFlag = 0, uint32_t debugRecords = 0) {
        text("Orvitex");
        return u16(1).u32(uint32_t(signature)).u32(1024).u32(globals).u32(strings).u32(exports).u32(code)
            .u32(debugFlag).u32(debugRecords);
    }
};

// A global, a string constant and an exported function that sets the global.
extern const char16_t kGoldenListing[];
std::vector<uint8_t> goldenImage();

}  // namespace orvitex::assembler::testing
