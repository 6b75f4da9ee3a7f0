# The windows' shared layer and the main window.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KORVANE_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
list(APPEND KORVANE_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ban_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/markup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_hooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_jobs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_registry.cpp
)
list(APPEND KORVANE_UI_LIBS PkgConfig::KORVANE_GTK3)
