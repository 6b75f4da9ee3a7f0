// Import files: the "#" constants and DLL function declarations of one compilation, written at its end and
// read back by another script's Import.
//
// Layout (little-endian): the 8 bytes "OrvitexB", then records until the end of the file. Texts are UTF-8
// and end in one 0 byte.
//   constant  0x00, key ("#" + lower-case name), type u16 (5-8 number, 9 text), then the text (type 9) or
//             the 8 value bytes of the value record
//   function  0x01, name (lower case), DLL name, exported name, convention u8 (0 stdcall, 1 cdecl),
//             result type u16 (0 or 5), argument count u32, argument types u16 x count
// All constants come first, then all functions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvitex::dll {

inline constexpr char kImportFileMagic[8] = {'O', 'r', 'v', 'i', 't', 'e', 'x', 'B'};
inline constexpr std::size_t kImportFileMagicSize = sizeof kImportFileMagic;
inline constexpr std::uint8_t kConstantTag = 0x00;
inline constexpr std::uint8_t kFunctionTag = 0x01;
// A declaration has at most this many parameters (the statement's own limit).
inline constexpr std::uint32_t kMaxImportParameters = 10;

struct ImportConstant {
    std::u16string key;       // "#" and the lower-case name
    std::int32_t type = 5;    // 5 integer, 6 currency, 7 float, 8 double, 9 text
    std::int64_t value = 0;   // the 8 value bytes (numbers)
    std::u16string text;      // type 9
};

struct ImportFunction {
    std::u16string name;          // the label-map key, lower case
    std::u16string dllName;       // as the declaration wrote it
    std::u16string exportedName;  // as exported by the library
    std::int32_t convention = 0;  // 0 stdcall, 1 cdecl
    std::int32_t resultType = 0;  // 0 empty or 5 integer
    std::vector<std::uint16_t> argumentTypes;
};

// Receives the records of a file in order; a non-zero result stops the reading and becomes its result.
class ImportSink {
public:
    virtual ~ImportSink() = default;
    virtual std::int32_t defineConstant(const ImportConstant& constant) = 0;
    virtual std::int32_t declareFunction(const ImportFunction& function) = 0;
};

// The file's bytes: the magic, the constants, then the functions. ErrOutOfMemory.
std::int32_t encodeImportFile(std::span<const ImportConstant> constants, std::span<const ImportFunction> functions,
                              std::vector<std::uint8_t>& out);

// Creates (or replaces) the file at path and writes it. 0 or ErrCreateFile (nothing is left behind).
std::int32_t writeImportFile(std::u16string_view path, std::span<const ImportConstant> constants,
                             std::span<const ImportFunction> functions);

// Hands every record of the data to the sink, in order, until the end or the first failure; records
// before a failure stay delivered. ErrBadMagic for data that is no import file: a wrong or short magic,
// an unknown tag, a record that runs past the end, a constant type outside 5-9, a convention outside
// 0-1, a result type other than 0 and 5, more than 10 parameters, a name that is no identifier.
std::int32_t readImportData(std::span<const std::uint8_t> data, ImportSink& sink);

// Reads the file at path and hands its records to the sink. ErrFileNotFound, ErrOpenFile,
// ErrOutOfMemory, or the results of readImportData.
std::int32_t readImportFile(std::u16string_view path, ImportSink& sink);

}  // namespace orvitex::dll
