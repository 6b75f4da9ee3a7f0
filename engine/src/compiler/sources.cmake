list(APPEND ORVITEX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/constant_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statement_compiler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/expression_compiler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operand_compiler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/assembler_sink.cpp
)
