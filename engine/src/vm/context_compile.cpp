// Compiling into a context (checks of the input, then the compile driver) and Evaluate.
#include <cstdio>
#include <sys/stat.h>

#include "core/arena.h"
#include "core/engine_string.h"
#include "core/value.h"
#include "vm/context_ops.h"
#include "vm/fast_interpreter.h"
#include "vm/source_compiler.h"

namespace orvitex::vm {
namespace {

// Until the compile driver is wired in, every source with text is a syntax error at its first line.
int32_t interimCompiler(Context& c, const SourceInput& input) {
    setCompileError(c, ErrSyntax, 1, u"", input.fileName);
    return ErrSyntax;
}

SourceCompiler g_compiler = interimCompiler;

int32_t runCompiler(Context& c, const SourceInput& input) {
    const int32_t rc = g_compiler(c, input);
    if (rc != 0 && c.errorCode == 0) c.errorCode = rc;
    if (rc != 0 && c.image != nullptr) resetContext(c, true);
    return rc;
}

}  // namespace

void setSourceCompiler(SourceCompiler compiler) { g_compiler = compiler ? compiler : interimCompiler; }

int32_t compileFile(Context& c, const char16_t* path, int32_t flags) {
    if (c.runDepth != 0) return ErrBusy;
    const std::u16string_view wide = textView(path);
    if (wide.empty()) return ErrInvalidArgument;
    const std::string name = utf16ToUtf8(wide);
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return ErrFileNotFound;
    if (!S_ISREG(st.st_mode) || st.st_size == 0) return ErrInvalidArgument;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) return ErrOpenFile;
    std::string bytes;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
    std::fclose(f);
    SourceInput input;
    input.isFile = true;
    input.fileName = std::u16string(wide);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        input.text = utf8ToUtf16(std::string_view(bytes).substr(3));
    } else if (bytes.size() >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
        return ErrUnsupportedEncoding;  // UTF-32 little-endian
    } else if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) input.text.push_back(char16_t(b[i] | (b[i + 1] << 8)));
    } else if ((bytes.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) ||
               (bytes.size() >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)) {
        return ErrUnsupportedEncoding;
    } else {
        input.text = ansiToUtf16(bytes);
    }
    resetContext(c, true);
    c.compileFlags = flags;
    return runCompiler(c, input);
}

int32_t compileString(Context& c, const char16_t* source, int32_t flags) {
    if (c.runDepth != 0) return ErrBusy;
    if (source == nullptr) return ErrInvalidArgument;
    SourceInput input;
    input.text = std::u16string(textView(source));
    resetContext(c, true);
    c.compileFlags = flags;
    return runCompiler(c, input);
}

std::u16string typeName(uint16_t type) {
    static const char16_t* const kNames[] = {u"byte",  u"word",     u"character", u"long",  u"integer",
                                             u"currency", u"float", u"double",    u"string"};
    if (type >= 1 && type <= 9) return kNames[type - 1];
    const uint16_t pointee = type >> 8;
    if ((type & 0xFF) == VtInteger && pointee >= 1 && pointee <= 9) return std::u16string(kNames[pointee - 1]) + u"ptr";
    return u"";
}

int32_t evaluate(Context& c, const char16_t* source, int32_t shareVariables) {
    const std::u16string_view text = textView(source);
    if (text.empty()) return 0;
    if (c.image == nullptr) return ErrNoCode;
    if (shareVariables != 0 && c.layout.header.debugFlag == 0) return ErrNoDebugInfo;
    if (bindImage(c) != 0) return ErrOutOfMemory;

    std::u16string prefix;
    std::vector<uint32_t> addresses;
    if (shareVariables != 0) {
        std::vector<std::string> remembered;
        for (const DebugRecordView& r : currentFunctionLocals(c)) {
            prefix += u"$var " + utf8ToUtf16(r.name) + u" " + typeName(r.type) + u"\r";
            addresses.push_back(c.frame + r.value);
            remembered.emplace_back(r.name);
        }
        for (uint32_t i = 0; i < c.layout.header.debugRecordCount; ++i) {
            const DebugRecordView r = readDebugRecord(debugRecord(c, int32_t(i)));
            if (r.kind != uint8_t(DebugRecordKind::Global)) continue;
            bool shadowed = false;
            for (const std::string& name : remembered) shadowed = shadowed || name == r.name;
            if (shadowed) continue;
            prefix += u"$var " + utf8ToUtf16(r.name) + u" " + typeName(r.type) + u"\r";
            addresses.push_back(toAddress32(c.globals) + r.value);
        }
    }

    ExecutionContext* made = createContext();
    if (made == nullptr) return ErrOutOfMemory;
    Context& temp = *asContext(made);
    temp.interpreter = c.interpreter;
    const std::u16string whole = prefix + std::u16string(text);
    int32_t rc = compileString(temp, whole.c_str(), 0);
    if (rc == 0 && temp.image != nullptr && bindImage(temp) != 0) rc = ErrOutOfMemory;
    if (rc == 0 && temp.image != nullptr && temp.codeSize > 0) {
        const uint32_t globalsBase = toAddress32(temp.globals);
        for (uint32_t off = 0; off + kInstructionSize <= temp.codeSize; off += kInstructionSize) {
            uint8_t* at = temp.codeBase + off;
            switch (loadU16(at)) {
                case 36: case 40: case 41: case 42: case 64: case 65: case 70: case 72: case 104: {
                    const uint32_t slot = loadU32(at + kOperandOffset) / uint32_t(sizeof(ValueRecord));
                    if (slot < addresses.size()) storeU32(at + kOperandOffset, addresses[slot] - globalsBase);
                    break;
                }
                default: break;
            }
        }
        invalidateDecoded(temp);
        rc = execute(temp, 0, nullptr, 0, nullptr);
    }
    destroyContext(temp);
    return rc;
}

}  // namespace orvitex::vm
