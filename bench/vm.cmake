# The virtual machine against Lua 5.4 on the same workloads, in one binary.
find_path(LUA54_INCLUDE_DIR lua.hpp PATH_SUFFIXES lua5.4 REQUIRED)
find_library(LUA54_LIBRARY NAMES lua5.4 REQUIRED)
add_executable(vm_bench ${CMAKE_CURRENT_LIST_DIR}/vm_bench.cpp)
target_include_directories(vm_bench PRIVATE ${LUA54_INCLUDE_DIR})
# Both engines as a host uses them: shared libraries, called through their C interfaces.
target_include_directories(vm_bench PRIVATE ${PROJECT_SOURCE_DIR}/engine/include)
target_link_libraries(vm_bench PRIVATE OrvitexLIB benchmark::benchmark ${LUA54_LIBRARY})
