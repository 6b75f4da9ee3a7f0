list(APPEND KORVANE_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/list_models.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reply_parsers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/server_lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pending_actions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_input.cpp)
