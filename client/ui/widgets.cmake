# Shared widgets and pictures: embedded images, tab bar, chat view.
list(APPEND KORVANE_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/images.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tab_bar_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tab_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chat_view.cpp)
list(APPEND KORVANE_UI_LIBS korvane_resources)
