# The virtual machine against Lua 5.4 on the same workloads, in one binary; the peak memory of each side
# is measured by a small program that loads only that side.
find_path(LUA54_INCLUDE_DIR lua.hpp PATH_SUFFIXES lua5.4 REQUIRED)
find_library(LUA54_LIBRARY NAMES lua5.4 REQUIRED)
add_executable(vm_bench ${CMAKE_CURRENT_LIST_DIR}/vm_bench.cpp)
target_include_directories(vm_bench PRIVATE ${LUA54_INCLUDE_DIR})
# Both engines as a host uses them: shared libraries, called through their C interfaces.
target_include_directories(vm_bench PRIVATE ${PROJECT_SOURCE_DIR}/engine/include)
target_link_libraries(vm_bench PRIVATE OrvitexLIB benchmark::benchmark ${LUA54_LIBRARY})

add_executable(orvitex_peak ${CMAKE_CURRENT_LIST_DIR}/orvitex_peak.cpp)
target_include_directories(orvitex_peak PRIVATE ${PROJECT_SOURCE_DIR}/engine/include)
target_link_libraries(orvitex_peak PRIVATE OrvitexLIB)
add_executable(lua_peak ${CMAKE_CURRENT_LIST_DIR}/lua_peak.cpp)
target_include_directories(lua_peak PRIVATE ${LUA54_INCLUDE_DIR})
target_link_libraries(lua_peak PRIVATE ${LUA54_LIBRARY})
add_dependencies(vm_bench orvitex_peak lua_peak)
