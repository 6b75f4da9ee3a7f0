list(APPEND ORVITEX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/assembler_declarations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compile_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core_bridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/generated_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listing_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listing_tokenizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_linker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/script_assembler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/source_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_constants.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_codec.cpp
)
