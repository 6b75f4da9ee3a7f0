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
# The arena's per-thread caches: TLS descriptors make a thread's access a plain load once the library's
# thread data sits in the static block, instead of a call to __tls_get_addr for every allocation.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/arena.cpp PROPERTIES COMPILE_OPTIONS "-mtls-dialect=gnu2")
endif()
