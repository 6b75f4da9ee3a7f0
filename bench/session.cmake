# Console session: datagrams through the pump with a fake transport.
add_executable(session_bench ${CMAKE_CURRENT_LIST_DIR}/session_bench.cpp)
target_link_libraries(session_bench PRIVATE korvane_core benchmark::benchmark benchmark::benchmark_main)
