/* Compiles the public header as C: a host written in C must be able to use it. */
#include "orvitex.h"

ORVITEX_DESCRIPTOR_TYPE(HeaderCheckDescriptor, 2);

_Static_assert(sizeof(ValueRecord) == 10, "ValueRecord is 10 bytes");
_Static_assert(sizeof(HeaderCheckDescriptor) == 24, "descriptor: id, handler, result, count, 2 types");
_Static_assert(sizeof(ExecutionContextMethods) == 103 * sizeof(void*), "103 methods");

int orvitexHeaderCheck(void);
int orvitexHeaderCheck(void) {
    ValueRecord r = {{0}, VtEmpty};
    return Orvitex_VarSetInteger(&r, 1, 0);
}
