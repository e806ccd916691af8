# Header-only libraries reach both compilers through a folder of symlinks, so that the cross build
# never sees /usr/include (which would mix Linux system headers into the Windows build).
set(VELMORA_HEADER_DIR ${CMAKE_BINARY_DIR}/third-party-headers)
file(MAKE_DIRECTORY ${VELMORA_HEADER_DIR})
foreach(_lib boost nlohmann)
  if(NOT EXISTS /usr/include/${_lib})
    message(FATAL_ERROR "/usr/include/${_lib} is missing: run scripts/setup-deps.sh first.")
  endif()
  file(CREATE_LINK /usr/include/${_lib} ${VELMORA_HEADER_DIR}/${_lib} SYMBOLIC)
endforeach()
