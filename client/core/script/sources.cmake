# The script host: the engine library's binding, script runs and the program's run-time functions.
# The engine is loaded at run time; only its header is needed here, and the name of its library.
if(NOT TARGET korvane_engine_header)
  add_library(korvane_engine_header INTERFACE)
  target_include_directories(korvane_engine_header INTERFACE ${PROJECT_SOURCE_DIR}/engine/include)
  get_target_property(korvane_engine_output_name OrvitexLIB OUTPUT_NAME)
  string(REPLACE "OrvitexLIB" "" korvane_engine_arch "${korvane_engine_output_name}")
  target_compile_definitions(korvane_engine_header INTERFACE KORVANE_ENGINE_ARCH="${korvane_engine_arch}")
endif()
list(APPEND KORVANE_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/engine_binding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/script_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handler_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_output_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/script_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/script_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_process.cpp)
list(APPEND KORVANE_CORE_LIBS korvane_engine_header ${CMAKE_DL_LIBS})
