# TEMPORARY: the program's entry until the start-up area's main lands; it builds window 0 from the
# files and runs the event loop ("--screenshot FILE" saves window 0 and ends).
list(APPEND KORVANE_UI_MAIN ${CMAKE_CURRENT_LIST_DIR}/temp_main.cpp)
