// The run loop and the plain switch interpreter that defines what the fast one must match.
#include "core/engine_string.h"
#include "core/value.h"
#include "vm/instructions.h"
#include "vm/opcodes.h"

namespace orvitex::vm {

// !ret: converts eax, pops the return stack; false when the run ends (marker or error in status).
bool returnFromCall(Context& c, uint32_t typeOperand, int32_t& status) {
    if (c.returnStack.count() == 0) {
        status = ErrReturnStackEmpty;
        return false;
    }
    if (typeOperand != kNoResultConversion) (void)changeType(&c.eax, int32_t(typeOperand));
    const uint32_t entry = c.returnStack.pop();
    if (entry == 0) {
        status = 0;
        return false;
    }
    if (!isInstructionAddress(c, entry)) {
        status = ErrJumpTarget;
        return false;
    }
    c.ip = entry;
    return true;
}

int32_t runReference(Context& c) {
    const uint32_t base = toAddress32(c.codeBase);
    int32_t status = 0;
    while (status == 0) {
        const uint32_t offset = c.ip - base;
        if (c.codeBase == nullptr || c.ip < base || uint64_t(offset) + kInstructionSize > c.codeSize) {
            status = ErrResumePastEnd;
            break;
        }
#if defined(ORVITEX_STEP_BUDGET)
        if (--stepBudget < 0) {
            status = kStepBudgetSpent;
            break;
        }
#endif
        const uint8_t* at = c.codeBase + offset;
        const uint16_t opcode = loadU16(at);
        c.currentOpcode = opcode;
        c.operandAddress = at + kOperandOffset;
        c.ip += kInstructionSize;
        if (opcode == uint16_t(Opcode::Ret)) {
            if (!returnFromCall(c, loadU32(at + kOperandOffset), status)) break;
            continue;
        }
        status = executeInstruction(c, opcode, at + kOperandOffset);
    }
    return status;
}

int32_t vmRun(Context& c, uint32_t entry, bool resume) {
    if (c.status != 0) return c.status;
    ++c.runDepth;
    const uint32_t remembered = c.ip;
    if (!resume && !c.returnStack.push(0)) {
        c.status = ErrReturnStackFull;
    } else {
        c.ip = entry;
        c.status = c.interpreter == Interpreter::Reference ? runReference(c) : runFast(c);
    }
    freeSysString(c.spareText);
    c.spareText = nullptr;
    // Only a nested run goes back to the outer run's place; a stopped top-level run resumes where it stopped.
    if (c.runDepth > 1) c.ip = remembered;
    --c.runDepth;
    return c.status;
}

}  // namespace orvitex::vm
