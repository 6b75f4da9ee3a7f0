list(APPEND ORVITEX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/standard_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handler_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/case_mapping.cpp
)
