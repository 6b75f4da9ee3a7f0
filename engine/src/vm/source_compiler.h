// The seam between a context's CompileFile / CompileString and the compile driver.
#pragma once

#include <cstdint>
#include <string>

#include "vm/context.h"

namespace orvitex::vm {

// A source ready to compile: its text decoded to UTF-16 and, for a file, the path as given.
struct SourceInput {
    bool isFile = false;
    std::u16string fileName;  // empty for a text in memory
    std::u16string text;
};

// Compiles input into c (c.compileFlags set, c reset): on success c holds the image (installImage);
// on failure the error fields are set. Returns 0 or the error.
using SourceCompiler = int32_t (*)(Context& c, const SourceInput& input);

// Installs the compiler contexts use; null restores the built-in one.
void setSourceCompiler(SourceCompiler compiler);

// A new context, not yet counted as live (the export counts it).
ExecutionContext* makeContext();
// A new context counted as live, as the export makes one; null when out of memory.
ExecutionContext* createContext();
// Destroy: ErrBusy while running; else "__DestroyingEC", Reset(1), free, and the live count drops.
int32_t destroyContext(Context& c);

}  // namespace orvitex::vm
