find_package(CURL REQUIRED)
list(APPEND KORVANE_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/http_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ip_location.cpp)
list(APPEND KORVANE_CORE_LIBS CURL::libcurl)
