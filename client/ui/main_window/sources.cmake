# Window 0 and its parts, and the window objects of the core's session, lists and script interfaces.
list(APPEND KORVANE_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ban_search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chat_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_splitter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window_utils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_row.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wx_lists_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wx_script_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wx_session_window.cpp
)
