# The program's start-up, menu commands, quit and fatal-error report, without windows.
list(APPEND KORVANE_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/app_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crash_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/guarded_saved_servers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stoppable_clock.cpp)
