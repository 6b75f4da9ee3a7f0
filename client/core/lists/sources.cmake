list(APPEND KORVANE_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/local_date.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_models.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reply_parsers.cpp)
