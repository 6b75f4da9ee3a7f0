# Resident memory of the program after 100,000 and 500,000 server lines with 200 players (needs a
# display: xvfb-run -a build/.../bin/memory_bench --benchmark_filter=update_check:0, and :1 in a
# second process).
if(TARGET korvane_ui)
  add_executable(memory_bench ${CMAKE_CURRENT_LIST_DIR}/memory_bench.cpp)
  target_link_libraries(memory_bench PRIVATE korvane_ui benchmark::benchmark)
endif()
