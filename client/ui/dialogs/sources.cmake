# The dialog windows, the Settings window and the trigger editor.
list(APPEND KORVANE_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quick_connect_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quick_connect_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/server_manager_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/server_manager_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_dialogs_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/about_handlers.cpp
)
