find_package(PkgConfig REQUIRED)
pkg_check_modules(KORVANE_PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
find_package(SDL2 REQUIRED)
list(APPEND KORVANE_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/spy_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spy_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trigger_calls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/triggers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spy_hooks.cpp)
list(APPEND KORVANE_CORE_LIBS PkgConfig::KORVANE_PCRE2 SDL2::SDL2)
