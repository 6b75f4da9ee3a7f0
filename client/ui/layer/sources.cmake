# The windows' layer: numbers of windows and gadgets, the registry and dispatch, the hooks, the job
# queue, the embedded pictures, the program's font, the dark theme's colours and screenshots.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KORVANE_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
list(APPEND KORVANE_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dark_theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/images.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screenshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_hooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_jobs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_registry.cpp
)
list(APPEND KORVANE_UI_LIBS PkgConfig::KORVANE_GTK3 korvane_resources)
