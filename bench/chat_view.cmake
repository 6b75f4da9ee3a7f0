# Chat view: lines appended on the GUI thread into a view that already holds 30,000 (needs a display:
# xvfb-run -a build/.../bin/chat_view_bench).
if(TARGET korvane_ui)
  add_executable(chat_view_bench ${CMAKE_CURRENT_LIST_DIR}/chat_view_bench.cpp)
  target_link_libraries(chat_view_bench PRIVATE korvane_ui benchmark::benchmark benchmark::benchmark_main)
endif()
