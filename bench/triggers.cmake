# Trigger matching: one chat line against 100 triggers, and a backtracking pattern at its limit.
add_executable(triggers_bench ${CMAKE_CURRENT_LIST_DIR}/triggers_bench.cpp)
target_link_libraries(triggers_bench PRIVATE korvane_core benchmark::benchmark benchmark::benchmark_main)
