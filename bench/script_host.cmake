# The script host against Lua 5.4: a trigger-style run and a million host calls, in one binary. The
# engine is loaded from the build's program folder, as the program loads it.
find_path(LUA54_INCLUDE_DIR lua.hpp PATH_SUFFIXES lua5.4 REQUIRED)
find_library(LUA54_LIBRARY NAMES lua5.4 REQUIRED)
add_executable(script_host_bench ${CMAKE_CURRENT_LIST_DIR}/script_host_bench.cpp)
target_include_directories(script_host_bench PRIVATE ${LUA54_INCLUDE_DIR})
target_link_libraries(script_host_bench PRIVATE korvane_core benchmark::benchmark ${LUA54_LIBRARY})
target_compile_definitions(script_host_bench PRIVATE KORVANE_BIN_DIR="${KORVANE_BIN_DIR}")
add_dependencies(script_host_bench OrvitexLIB orvitex_peak lua_peak)
