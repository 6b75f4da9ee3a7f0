list(APPEND KORVANE_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/server_forms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_form.cpp)
