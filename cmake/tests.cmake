# One test binary for each folder under src/ that has *_test.cpp files, run once by CTest.
# (One CTest entry per binary: under Wine every start costs a second, so tests are not listed one by one.)
if(WIN32)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(_gtest_libs gtest gmock)
else()
  find_package(GTest REQUIRED)
  set(_gtest_libs GTest::gtest GTest::gmock)
endif()

file(GLOB _support_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
if(NOT VELMORA_DEEP_CHECKS)
  # The zip writer makes the deep probes' fixture jars and needs zlib, which such a build lacks.
  list(REMOVE_ITEM _support_sources ${CMAKE_SOURCE_DIR}/tests/support/zip_writer.cpp)
endif()
add_library(velmora_test_support STATIC ${_support_sources} ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
list(REMOVE_DUPLICATES _support_sources)
target_include_directories(velmora_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(velmora_test_support PUBLIC velmora ${_gtest_libs})
target_compile_definitions(velmora_test_support PUBLIC VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
if(NOT WIN32)
  # The test vendor server speaks TLS through Asio's OpenSSL layer.
  find_package(OpenSSL REQUIRED)
  target_link_libraries(velmora_test_support PUBLIC OpenSSL::SSL OpenSSL::Crypto)
endif()
velmora_warnings(velmora_test_support)
if(WIN32)
  # The resource tests read the program's version block; the signature tests trust a test root.
  target_link_libraries(velmora_test_support PUBLIC version crypt32)
endif()

# Each CTest entry's time limit in seconds, fitted to its run: about four times its usual length
# (Linux with ASan; Windows under Wine, where every start costs about a second), and at least 30 s.
# A hang so fails in minutes; the binary's own per-test deadline, half the limit (VELMORA_TEST_LIMIT_S,
# tests/support/deadline.h), names the test that hung before CTest ends the binary.
if(WIN32)
  set(_limits app_tests=150 app_tests_honest_pcs=120 core_tests=30 game_tests=30 game_tests_turkish=30 link_tests=30 scan_tests=30
      sys_tests=120 web_tests=30)
else()
  set(_limits app_tests=120 app_tests_honest_pcs=30 core_tests=30 game_tests=30 link_tests=30 scan_tests=60 sys_tests=60
      sys_tests_x11=30 web_tests=30 panel_tests=120 panel_postgres_tests=60 panel_proxy_tests=60
      panel_page_tests=60 panel_two_panels_tests=60
      panel_page_packages=300)
endif()
function(velmora_test_limit name)
  foreach(_entry IN LISTS _limits)
    if(_entry MATCHES "^${name}=([0-9]+)$")
      set(_seconds ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT _seconds)
    message(FATAL_ERROR "The test ${name} has no time limit in cmake/tests.cmake")
  endif()
  math(EXPR _half "${_seconds} / 2")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${_seconds})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "VELMORA_TEST_LIMIT_S=${_half}")
endfunction()

set(_modules "")
foreach(_f IN LISTS _test_sources)
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/src ${_f})
  string(REGEX REPLACE "/.*$" "" _module "${_rel}")
  list(APPEND _modules ${_module})
  list(APPEND _tests_of_${_module} ${_f})
endforeach()
list(REMOVE_DUPLICATES _modules)

foreach(_module IN LISTS _modules)
  set(_target ${_module}_tests)
  add_executable(${_target} ${_tests_of_${_module}})
  target_link_libraries(${_target} PRIVATE velmora_test_support)
  velmora_warnings(${_target})
  if(WIN32)
    target_link_options(${_target} PRIVATE -static)
  endif()
  if(WIN32 AND _module STREQUAL "game")
    # The Turkish console suite needs Wine's OEM code page 857, which a Turkish locale gives; the
    # locale is compiled into the build folder (Wine also needs it to name files in Turkish).
    set(_locales ${CMAKE_BINARY_DIR}/locale)
    add_custom_command(OUTPUT ${_locales}/tr_TR.UTF-8/LC_CTYPE
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${_locales}
                       COMMAND localedef -i tr_TR -f UTF-8 ${_locales}/tr_TR.UTF-8
                       COMMENT "Compiling the tr_TR.UTF-8 locale for the Turkish console tests")
    add_custom_target(turkish_locale ALL DEPENDS ${_locales}/tr_TR.UTF-8/LC_CTYPE)
    add_dependencies(${_target} turkish_locale)
    add_test(NAME ${_target} COMMAND ${_target} --gtest_brief=1 --gtest_filter=-TurkishConsole.*)
    add_test(NAME ${_target}_turkish COMMAND ${_target} --gtest_brief=1 --gtest_filter=TurkishConsole.*)
    set_tests_properties(${_target}_turkish PROPERTIES ENVIRONMENT "LC_ALL=tr_TR.UTF-8;LOCPATH=${_locales}")
    velmora_test_limit(${_target}_turkish)
  elseif(NOT WIN32 AND _module STREQUAL "sys")
    # The window title tests make windows on a real X server: a virtual one (Xvfb) of their own.
    # They fail, rather than skip, when run with no display.
    find_library(VELMORA_XCB_LIBRARY xcb REQUIRED)
    find_program(VELMORA_XVFB_RUN xvfb-run REQUIRED)
    target_link_libraries(${_target} PRIVATE ${VELMORA_XCB_LIBRARY})
    add_test(NAME ${_target} COMMAND ${_target} --gtest_brief=1 --gtest_filter=-X11Titles.*)
    add_test(NAME ${_target}_x11 COMMAND ${VELMORA_XVFB_RUN} -a $<TARGET_FILE:${_target}> --gtest_brief=1
                                         --gtest_filter=X11Titles.*)
    velmora_test_limit(${_target}_x11)
  elseif(_module STREQUAL "app")
    # The corpora of honest and of cheaters' PCs are an entry of their own: which PCs the scan
    # wrongly accuses or misses shows apart from the rest of the program's tests.
    add_test(NAME ${_target} COMMAND ${_target} --gtest_brief=1 --gtest_filter=-*HonestPcs.*:*CheaterPcs.*)
    add_test(NAME ${_target}_honest_pcs COMMAND ${_target} --gtest_brief=1 --gtest_filter=*HonestPcs.*:*CheaterPcs.*)
    set_tests_properties(${_target}_honest_pcs PROPERTIES LABELS honest-pcs)
    velmora_test_limit(${_target}_honest_pcs)
  else()
    add_test(NAME ${_target} COMMAND ${_target} --gtest_brief=1)
  endif()
  velmora_test_limit(${_target})
  foreach(_tool IN LISTS VELMORA_TEST_TOOLS)
    add_dependencies(${_target} ${_tool})
  endforeach()
endforeach()
