// Creation and destruction of contexts inside the engine.
#pragma once

#include <cstdint>

#include "vm/context.h"

namespace orvitex::vm {

// A new context, not yet counted as live (the export counts it).
ExecutionContext* makeContext();
// A new context counted as live, as the export makes one; null when out of memory.
ExecutionContext* createContext();
// Destroy: ErrBusy while running; else "__DestroyingEC", Reset(1), free, and the live count drops.
int32_t destroyContext(Context& c);

}  // namespace orvitex::vm
