list(APPEND ORVITEX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/image_validator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/instructions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reference_interpreter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fast_interpreter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fast_decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/context_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/context_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/context_compile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/context_methods.cpp
)
