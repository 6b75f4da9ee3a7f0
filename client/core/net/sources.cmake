find_package(CURL REQUIRED)
list(APPEND KORVANE_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/http_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ip_location.cpp)
# Headers only: http_client.cpp loads libcurl at the first request.
add_library(korvane_curl_headers INTERFACE)
target_include_directories(korvane_curl_headers INTERFACE ${CURL_INCLUDE_DIRS})
list(APPEND KORVANE_CORE_LIBS korvane_curl_headers ${CMAKE_DL_LIBS})
