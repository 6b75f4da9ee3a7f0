# The program: start-up, the dispatch tables of window 0, window 7, the menus and the close box, the
# menu commands' window side, the quit sequence and the crash report's box, the saved servers' view
# (the Server manager window and window 0); and its entry.
list(APPEND KORVANE_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/close_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crash_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/first_run_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quit_signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theme_marks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toolkit_environment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window0_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wx_app_ui.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wx_saved_servers_view.cpp
)
list(APPEND KORVANE_UI_MAIN ${CMAKE_CURRENT_LIST_DIR}/app_main.cpp)
