# The dialog windows, the Settings window and the trigger editor.
set(KORVANE_COMMIT_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/commit_id.cpp)
add_custom_target(korvane_commit_id
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${KORVANE_COMMIT_SOURCE}
          -P ${CMAKE_CURRENT_LIST_DIR}/commit_id.cmake
  BYPRODUCTS ${KORVANE_COMMIT_SOURCE}
  COMMENT "Naming the build's commit")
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
  ${CMAKE_CURRENT_LIST_DIR}/about_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/about_handlers.cpp
  ${KORVANE_COMMIT_SOURCE}
)
cmake_language(DEFER CALL add_dependencies korvane_ui korvane_commit_id)
