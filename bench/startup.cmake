# Start-up until the main window answers a ping, Korvane against a bare wx program with the same
# widgets, fresh and with a 100,000-row database (needs a display: xvfb-run -a build/.../bin/startup_bench).
if(TARGET korvane_ui AND TARGET korvane)
  find_package(X11 REQUIRED)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS stc adv core base)
  add_executable(bare_wx_window ${CMAKE_CURRENT_LIST_DIR}/bare_wx_window.cpp)
  target_include_directories(bare_wx_window PRIVATE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(bare_wx_window PRIVATE ${wxWidgets_DEFINITIONS})
  target_link_libraries(bare_wx_window PRIVATE ${wxWidgets_LIBRARIES})
  add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
  target_link_libraries(startup_bench PRIVATE korvane_core X11::X11 benchmark::benchmark)
  target_compile_definitions(startup_bench PRIVATE KORVANE_PROGRAM="$<TARGET_FILE:korvane>"
                             KORVANE_ENGINE="$<TARGET_FILE:OrvitexLIB>" BARE_WX_PROGRAM="$<TARGET_FILE:bare_wx_window>")
  add_dependencies(startup_bench korvane bare_wx_window OrvitexLIB)
endif()
