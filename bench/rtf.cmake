# RTF reader and writer on 1 MiB (target: 20 MB/s each, one core); the licence document into the
# rich text view (target: under 100 ms; needs a display, e.g. xvfb-run -a).
if(TARGET korvane_ui)
  add_executable(rtf_bench ${CMAKE_CURRENT_LIST_DIR}/rtf_bench.cpp)
  target_link_libraries(rtf_bench PRIVATE korvane_ui benchmark::benchmark)
endif()
