list(APPEND ORVITEX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/image_validator.cpp
)
