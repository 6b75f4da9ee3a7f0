// Creation of execution contexts, behind the export Orvitex_NewExecutionContext.
#pragma once

#include "orvitex.h"

namespace orvitex {

// A new context: no code, client signature -1, every other field zero or empty; null when memory runs out.
// The export counts it as live (tryEnterContext) after it is made; its Destroy must call leaveContext().
ExecutionContext* newExecutionContext();

}  // namespace orvitex
