/* A C host reading an exported function's argument types through the public header. */
#include "orvitex.h"

int32_t hostArgumentTypes(ExecutionContext* context, const char16_t* name, uint16_t* out, int32_t capacity,
                          const void** where);

/* Copies up to capacity type codes into out; returns the argument count or the method's error. */
int32_t hostArgumentTypes(ExecutionContext* context, const char16_t* name, uint16_t* out, int32_t capacity,
                          const void** where) {
    int32_t count = 0;
    const PackedTypeCode* types = 0;
    const int32_t rc = context->methods->GetFunctionInfo(context, name, 0, 0, &count, &types);
    if (rc != 0) return rc;
    for (int32_t i = 0; i < count && i < capacity; ++i) out[i] = types[i].code;
    *where = types;
    return count;
}
