# The windows' shared layer, the main window and the window objects of the core's interfaces.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KORVANE_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
list(APPEND KORVANE_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ban_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dark_theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_splitter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window_utils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screenshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_row.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_hooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_jobs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wx_lists_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wx_saved_servers_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wx_script_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wx_session_window.cpp
)
list(APPEND KORVANE_UI_LIBS PkgConfig::KORVANE_GTK3)
