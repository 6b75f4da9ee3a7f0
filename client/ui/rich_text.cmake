# Rich text view over wxRichTextCtrl and the About window's licence document.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KORVANE_GTK_PRINT REQUIRED IMPORTED_TARGET gtk+-unix-print-3.0)
list(APPEND KORVANE_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/rich_text_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rich_text_view_convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rich_text_view_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rich_text_view_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rich_text_view_print.cpp)
list(APPEND KORVANE_UI_LIBS PkgConfig::KORVANE_GTK_PRINT)
