# Sources made at build time: the compiled-in settings, the lower-case table and the ui/ files.
set(VELMORA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${VELMORA_GENERATED_DIR})
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in ${VELMORA_GENERATED_DIR}/build_settings.h @ONLY)

set(VELMORA_UNICODE_DATA "/usr/share/unicode/UnicodeData.txt" CACHE FILEPATH "UnicodeData.txt of the Unicode Character Database")
if(NOT EXISTS ${VELMORA_UNICODE_DATA})
  message(FATAL_ERROR "${VELMORA_UNICODE_DATA} is missing: run scripts/setup-deps.sh (Debian package unicode-data).")
endif()
add_custom_command(
  OUTPUT ${VELMORA_GENERATED_DIR}/lower_table.cpp
  COMMAND ${CMAKE_COMMAND} -DIN=${VELMORA_UNICODE_DATA} -DOUT=${VELMORA_GENERATED_DIR}/lower_table.cpp
          -P ${CMAKE_SOURCE_DIR}/cmake/gen_lower_table.cmake
  DEPENDS ${VELMORA_UNICODE_DATA} ${CMAKE_SOURCE_DIR}/cmake/gen_lower_table.cmake
  COMMENT "Generating the simple lower-case table" VERBATIM)

set(_ui_files index.html logo.webp)
set(_ui_inputs "")
foreach(_f IN LISTS _ui_files)
  list(APPEND _ui_inputs ${CMAKE_SOURCE_DIR}/ui/${_f})
endforeach()
add_custom_command(
  OUTPUT ${VELMORA_GENERATED_DIR}/ui_files.cpp
  COMMAND ${CMAKE_COMMAND} -DUI_DIR=${CMAKE_SOURCE_DIR}/ui "-DFILES=index.html,logo.webp" -DSITE_HOST=${VELMORA_SITE_HOST}
          -DOUT=${VELMORA_GENERATED_DIR}/ui_files.cpp -P ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
  DEPENDS ${_ui_inputs} ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
  COMMENT "Compiling ui/ into the program" VERBATIM)

set(VELMORA_GENERATED_SOURCES ${VELMORA_GENERATED_DIR}/lower_table.cpp ${VELMORA_GENERATED_DIR}/ui_files.cpp)
