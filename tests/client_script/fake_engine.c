/* A stand-in engine library with the entry points the program binds, built in two faulty forms:
 * one without Orvitex_VarClear, one whose initialisation fails. */
#include <stdint.h>

#define EXPORT __attribute__((visibility("default")))

/* The build that defines FAKE_INIT_FAILS returns 0 from initialisation, and every other build
   returns 1; this is how the failing-initialisation form of the library is made. */
EXPORT int32_t ___Orvitex_Init(void) {
#ifdef FAKE_INIT_FAILS
    return 0;
#else
    return 1;
#endif
}

/* Every entry point from here on ignores its arguments and returns zero. The context factory
   therefore always yields a null pointer, so this library can be bound but can never run a script. */
EXPORT void* Orvitex_NewExecutionContext(void) { return 0; }
EXPORT int32_t Orvitex_AddStandardRuntime(int32_t flags) { (void)flags; return 0; }
EXPORT int32_t Orvitex_AddRunTimeFunction(const void* name, const void* d) { (void)name; (void)d; return 0; }
EXPORT int32_t Orvitex_AddIntegerGlobalConstant(const void* name, int32_t v) { (void)name; (void)v; return 0; }
EXPORT int32_t Orvitex_AddStringGlobalConstant(const void* name, const void* t) { (void)name; (void)t; return 0; }
EXPORT int32_t Orvitex_VarSetInteger(void* r, int32_t v, int32_t c) { (void)r; (void)v; (void)c; return 0; }
EXPORT int32_t Orvitex_VarSetFloat(void* r, float v, int32_t c) { (void)r; (void)v; (void)c; return 0; }
EXPORT int32_t Orvitex_VarSetString(void* r, const void* t, int32_t c) { (void)r; (void)t; (void)c; return 0; }
EXPORT int32_t Orvitex_VarGetInteger(const void* r) { (void)r; return 0; }
EXPORT float Orvitex_VarGetFloat(const void* r) { (void)r; return 0; }
#ifndef FAKE_OMIT_VAR_CLEAR
/* Defining FAKE_OMIT_VAR_CLEAR leaves this exported symbol out of the library entirely, so any
   lookup of it by name finds nothing. */
EXPORT int32_t Orvitex_VarClear(void* r, int32_t keep) { (void)r; (void)keep; return 0; }
#endif
EXPORT int32_t Orvitex_VarChangeType(void* r, int32_t t) { (void)r; (void)t; return 0; }
