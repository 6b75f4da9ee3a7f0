# Players database: a refresh recorded into a large file, and a search of the cache.
add_executable(players_bench ${CMAKE_CURRENT_LIST_DIR}/players_bench.cpp)
target_link_libraries(players_bench PRIVATE korvane_core benchmark::benchmark benchmark::benchmark_main)
