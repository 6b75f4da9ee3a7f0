// Temporary: the fast interpreter runs the reference loop until its decoder lands.
#include "vm/fast_interpreter.h"

namespace orvitex::vm {

struct DecodedProgram {};

void freeDecodedProgram(DecodedProgram* program) { delete program; }

int32_t runFast(Context& c) { return runReference(c); }

}  // namespace orvitex::vm
