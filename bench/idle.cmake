# The connected, idle program: wake-ups and CPU over a minute (needs a display: xvfb-run -a
# build/.../bin/idle_bench; KORVANE_IDLE_SECONDS shortens the minute).
if(TARGET korvane_ui)
  add_executable(idle_bench ${CMAKE_CURRENT_LIST_DIR}/idle_bench.cpp)
  target_link_libraries(idle_bench PRIVATE korvane_ui korvane_rcon_server benchmark::benchmark)
endif()
