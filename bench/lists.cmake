# Parsing list replies into the models.
add_executable(lists_bench ${CMAKE_CURRENT_LIST_DIR}/lists_bench.cpp)
target_link_libraries(lists_bench PRIVATE korvane_core benchmark::benchmark benchmark::benchmark_main)
