/* A shared object for the DLL-call tests: functions of several argument shapes, and a load and an unload
 * count kept in the environment so they outlive the library. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static int32_t g_calls;

static void bump(const char* name) {
    const char* value = getenv(name);
    char text[16];
    snprintf(text, sizeof text, "%d", (value ? atoi(value) : 0) + 1);
    setenv(name, text, 1);
}

__attribute__((constructor)) static void onLoad(void) { bump("ORVITEX_TEST_LIBRARY_LOADS"); }
__attribute__((destructor)) static void onUnload(void) { bump("ORVITEX_TEST_LIBRARY_UNLOADS"); }

int32_t CallCount(void) { return g_calls; }

int32_t TwoIntegers(int32_t a, int32_t b) {
    ++g_calls;
    return a * 1000 + b;
}

int32_t DoubleAndInteger(double d, int32_t n) {
    ++g_calls;
    return (int32_t)(d * 100.0) * 1000 + n;
}

int32_t FloatTimesFour(float f) {
    ++g_calls;
    return (int32_t)(f * 4.0f);
}

int32_t Utf16Length(const uint16_t* text) {
    ++g_calls;
    if (!text) return -1;
    int32_t n = 0;
    while (text[n]) ++n;
    return n;
}

int32_t MarkFirst(uint16_t* text) {
    ++g_calls;
    text[0] = 'X';
    return 0;
}

int32_t WideIsMinusFive(int64_t v) {
    ++g_calls;
    return v == -5;
}

int64_t WideResult(void) {
    ++g_calls;
    return 0x100000007LL;
}

/* Sum of k x argument k, so any change of order shows. */
int32_t TwentyIntegers(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7,
                       int32_t a8, int32_t a9, int32_t a10, int32_t a11, int32_t a12, int32_t a13, int32_t a14,
                       int32_t a15, int32_t a16, int32_t a17, int32_t a18, int32_t a19, int32_t a20) {
    ++g_calls;
    return 1 * a1 + 2 * a2 + 3 * a3 + 4 * a4 + 5 * a5 + 6 * a6 + 7 * a7 + 8 * a8 + 9 * a9 + 10 * a10 + 11 * a11 +
           12 * a12 + 13 * a13 + 14 * a14 + 15 * a15 + 16 * a16 + 17 * a17 + 18 * a18 + 19 * a19 + 20 * a20;
}
