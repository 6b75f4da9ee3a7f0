# Window 0 under load: chat and log lines sent from a worker thread through the session's window into
# views that already hold 30,000 lines (needs a display: xvfb-run -a build/.../bin/ui_bench).
if(TARGET korvane_ui)
  add_executable(ui_bench ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp)
  target_link_libraries(ui_bench PRIVATE korvane_ui benchmark::benchmark)
endif()
