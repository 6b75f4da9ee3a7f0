# The real session against the loopback test server: intake at set rates and command latency during a flood.
add_executable(session_load_bench ${CMAKE_CURRENT_LIST_DIR}/session_load_bench.cpp)
target_link_libraries(session_load_bench PRIVATE korvane_core korvane_rcon_server benchmark::benchmark
                      benchmark::benchmark_main)
