// One Lua 5.4 script run in a process that loads only Lua: the twin of orvitex_peak.cpp.
//   lua_peak SCRIPT ARGUMENT EXPECTED [RUNS]
// Opens only the base and string libraries, registers the no-op C function noop and the trigger values
// (Host, HostDescription, Port, Connected), runs SCRIPT; when it defines a global Main, calls
// Main(ARGUMENT) RUNS times (default 1), else runs the chunk RUNS times and takes what it returns. Each
// result is checked against EXPECTED; prints the peak resident set in KiB. Exit code 1 on any failure.
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "peak_memory.h"

namespace {

int luaNoop(lua_State*) { return 0; }

int fail(lua_State* L, const char* what) {
    std::fprintf(stderr, "lua_peak: %s%s%s\n", what, L ? ": " : "", L && lua_isstring(L, -1) ? lua_tostring(L, -1) : "");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return fail(nullptr, "usage: lua_peak SCRIPT ARGUMENT EXPECTED [RUNS]");
    const int runs = argc > 4 ? std::atoi(argv[4]) : 1;
    const lua_Integer expected = std::atoll(argv[3]);
    lua_State* L = luaL_newstate();
    if (L == nullptr) return fail(nullptr, "state");
    luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
    luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
    lua_pop(L, 2);
    lua_register(L, "noop", luaNoop);
    lua_pushstring(L, "127.0.0.1");
    lua_setglobal(L, "Host");
    lua_pushstring(L, "Test server");
    lua_setglobal(L, "HostDescription");
    lua_pushinteger(L, 2302);
    lua_setglobal(L, "Port");
    lua_pushinteger(L, 1);
    lua_setglobal(L, "Connected");
    if (luaL_loadfile(L, argv[1]) != LUA_OK) return fail(L, "load");
    lua_pushvalue(L, -1);
    if (lua_pcall(L, 0, 1, 0) != LUA_OK) return fail(L, "run");
    const bool hasMain = lua_getglobal(L, "Main") == LUA_TFUNCTION;
    lua_pop(L, hasMain ? 2 : 1);  // the chunk's own result stays when it is the one to check
    for (int i = 0; i < runs; ++i) {
        if (hasMain) {
            lua_getglobal(L, "Main");
            lua_pushstring(L, argv[2]);
            if (lua_pcall(L, 1, 1, 0) != LUA_OK) return fail(L, "Main");
        } else if (i > 0) {
            lua_pushvalue(L, 1);
            if (lua_pcall(L, 0, 1, 0) != LUA_OK) return fail(L, "run");
        }
        if (lua_tointeger(L, -1) != expected) {
            std::fprintf(stderr, "lua_peak: result %lld, expected %lld\n", static_cast<long long>(lua_tointeger(L, -1)),
                         static_cast<long long>(expected));
            return 1;
        }
        lua_pop(L, 1);
    }
    lua_close(L);
    std::printf("%ld\n", bench::peakKiB());
    return 0;
}
