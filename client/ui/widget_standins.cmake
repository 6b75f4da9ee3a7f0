# STAND-INS until branch ui-widgets lands.
list(APPEND KORVANE_UI_SOURCES ${CMAKE_CURRENT_LIST_DIR}/widget_standins.cpp)
