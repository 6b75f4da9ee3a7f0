list(APPEND ORVITEX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/arena.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_parse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fixed_stack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/element_array.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keywords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/global_constants.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/internal_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standard_runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_exports.cpp
)
