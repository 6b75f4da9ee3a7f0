# Compile speed: Orvitex source compiled to a code image against Lua 5.4 loading an equivalent source.
find_path(LUA54_INCLUDE_DIR lua.hpp PATH_SUFFIXES lua5.4 REQUIRED)
find_library(LUA54_LIBRARY NAMES lua5.4 REQUIRED)
add_executable(compile_bench ${CMAKE_CURRENT_LIST_DIR}/compile_bench.cpp)
target_include_directories(compile_bench PRIVATE ${LUA54_INCLUDE_DIR})
# Both engines as a host uses them: shared libraries, called through their C interfaces.
target_include_directories(compile_bench PRIVATE ${PROJECT_SOURCE_DIR}/engine/include)
target_link_libraries(compile_bench PRIVATE OrvitexLIB benchmark::benchmark ${LUA54_LIBRARY})
target_compile_definitions(compile_bench PRIVATE
  ORVITEX_TEST_PROGRAMS_DIR="${CMAKE_SOURCE_DIR}/tests/engine_statements/programs")
