find_package(SQLite3 REQUIRED)
list(APPEND KORVANE_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/player_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqlite_handle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/players_database.cpp
  ${CMAKE_CURRENT_LIST_DIR}/players_transfer.cpp)
list(APPEND KORVANE_CORE_LIBS SQLite::SQLite3)
