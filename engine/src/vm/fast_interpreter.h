// The production interpreter: the code pre-decoded into handler addresses with resolved targets.
#pragma once

#include "vm/context.h"

namespace orvitex::vm {

// Null is ignored.
void freeDecodedProgram(DecodedProgram* program);

}  // namespace orvitex::vm
