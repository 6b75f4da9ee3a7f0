list(APPEND ORVITEX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dll_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dll_call.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_binding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_statements.cpp
)
list(APPEND ORVITEX_LIBS ffi)
