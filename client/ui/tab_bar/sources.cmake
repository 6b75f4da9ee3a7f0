# The tab bar: its model (layout and mouse, no wx) and its painter.
list(APPEND KORVANE_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tab_bar_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tab_bar.cpp)
