list(APPEND ORVITEX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/statement_dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control_flow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/declarations.cpp
)
