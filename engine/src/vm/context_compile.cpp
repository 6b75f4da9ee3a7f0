// Compiling into a context through the compile driver, and Evaluate.
#include "core/arena.h"
#include "core/engine_string.h"
#include "core/value.h"
#include "vm/context_ops.h"
#include "vm/instructions.h"
#include "vm/fast_interpreter.h"
#include "vm/context_factory.h"
#include "asm/compile_driver.h"

namespace orvitex::vm {
namespace {

// Runs the compile driver on a prepared source and installs the image or the error fields.
int32_t runCompile(Context& c, assembler::SourceRecord source, int32_t flags) {
    // The old image's value stack serves the new one, unless the sizes differ.
    SpareStack spare;
    // The stack is detached before resetContext releases the image and its tables, then offered to
    // adoptImage, which takes it when the new image has the same stack size.
    detachStack(c, spare);
    resetContext(c, true);
    c.compileFlags = flags;
    assembler::CompileOptions options;
    options.flags = flags;
    options.clientSignature = c.clientSignature;
    assembler::CompileOutcome outcome;
    const int32_t rc = assembler::compileSource(std::move(source), options, outcome);
    // The driver's client signature is kept even when the compile fails.
    c.clientSignature = outcome.clientSignature;
    if (rc != 0) {
        // The driver's own error code is preferred; rc is used only when the outcome carries none.
        setCompileError(c, outcome.errorCode != 0 ? outcome.errorCode : rc, outcome.errorLine, outcome.errorLineText,
                        outcome.errorFile);
        return c.errorCode;
    }
    // The code stream's buffer becomes the image without a copy.
    const std::size_t size = outcome.image.size();
    // release() hands the buffer to adoptImage, which owns it from here and frees it when it
    // refuses the image; that failure is recorded with no line, text or file.
    const int32_t installed = adoptImage(c, outcome.image.release(), size, &spare);
    if (installed != 0) setCompileError(c, installed, 0, u"", u"");
    return installed;
}

}  // namespace

int32_t compileFile(Context& c, const char16_t* path, int32_t flags) {
    // runCompile releases the current image and run state, so a context in a run refuses with
    // ErrBusy before anything is touched.
    if (c.runDepth != 0) return ErrBusy;
    assembler::SourceRecord source;
    if (const int32_t rc = assembler::openSourceFile(textView(path), source); rc != 0) return rc;
    return runCompile(c, std::move(source), flags);
}

int32_t compileString(Context& c, const char16_t* source, int32_t flags) {
    if (c.runDepth != 0) return ErrBusy;
    if (source == nullptr) return ErrInvalidArgument;
    return runCompile(c, assembler::memorySource(textView(source)), flags);
}

std::u16string typeName(uint16_t type) {
    static const char16_t* const kNames[] = {u"byte",  u"word",     u"character", u"long",  u"integer",
                                             u"currency", u"float", u"double",    u"string"};
    // Types 1 to 9 index the table directly, e.g. type 4 gives "long"; a pointer has VtInteger in
    // its low byte and the pointee in its high byte, so (3 << 8) | VtInteger gives "characterptr".
    // Any other type gives an empty name.
    if (type >= 1 && type <= 9) return kNames[type - 1];
    const uint16_t pointee = type >> 8;
    if ((type & 0xFF) == VtInteger && pointee >= 1 && pointee <= 9) return std::u16string(kNames[pointee - 1]) + u"ptr";
    return u"";
}

int32_t evaluate(Context& c, const char16_t* source, int32_t shareVariables) {
    const std::u16string_view text = textView(source);
    // Empty text returns 0 before the image is checked; sharing needs the debug table because the
    // variables' names and offsets come from its records.
    if (text.empty()) return 0;
    if (c.image == nullptr) return ErrNoCode;
    if (shareVariables != 0 && c.layout.header.debugFlag == 0) return ErrNoDebugInfo;
    if (bindImage(c) != 0) return ErrOutOfMemory;

    // addresses: one per prefix line, patched into the temporary code; shared: those that are whole
    // records of this context's stack or globals, the only ones the temporary code may reach.
    std::u16string prefix;
    std::vector<uint32_t> addresses;
    std::vector<uint32_t> shared;
    if (shareVariables != 0) {
        std::vector<std::string> remembered;
        for (const DebugRecordView& r : currentFunctionLocals(c)) {
            prefix += u"$var " + utf8ToUtf16(r.name) + u" " + typeName(r.type) + u"\r";
            // addresses gets an entry for every $var line even when localRecord refuses the
            // offset, so entry i always belongs to the i-th declared variable; shared then lacks
            // that record.
            addresses.push_back(c.frame + r.value);
            if (const ValueRecord* record = localRecord(c, int32_t(r.value))) shared.push_back(toAddress32(record));
            remembered.emplace_back(r.name);
        }
        for (uint32_t i = 0; i < c.layout.header.debugRecordCount; ++i) {
            const DebugRecordView r = readDebugRecord(debugRecord(c, int32_t(i)));
            if (r.kind != uint8_t(DebugRecordKind::Global)) continue;
            bool shadowed = false;
            // A global named like one of the locals is skipped, so the local's declaration wins.
            for (const std::string& name : remembered) shadowed = shadowed || name == r.name;
            if (shadowed) continue;
            prefix += u"$var " + utf8ToUtf16(r.name) + u" " + typeName(r.type) + u"\r";
            addresses.push_back(toAddress32(c.globals) + r.value);
            if (const ValueRecord* record = globalRecord(c, int32_t(r.value))) shared.push_back(toAddress32(record));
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
        // For the listed opcodes, an operand whose slot (operand divided by the record size) is
        // below the declared count is rewritten so that globalsBase plus the operand is that
        // variable's address: slot 1 becomes addresses[1] - globalsBase, relying on 32-bit
        // wrap-around when the address lies below the temporary globals. Other operands stay as
        // compiled.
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
        temp.sharedRecords = std::move(shared);
        // The code was patched after binding, so any decoded form is dropped before the run.
        invalidateDecoded(temp);
        rc = execute(temp, 0, nullptr, 0, nullptr);
    }
    // The temporary context is destroyed on every path once made; its result is Evaluate's result.
    destroyContext(temp);
    return rc;
}

}  // namespace orvitex::vm
