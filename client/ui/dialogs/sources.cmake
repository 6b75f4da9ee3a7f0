# The dialog windows, the Settings window and the trigger editor.
list(APPEND KORVANE_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dialogs.cpp
)
