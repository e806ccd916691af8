# Writes the Unicode simple lower-case mapping (field 13 of UnicodeData.txt) as a sorted C++ table.
# Usage: cmake -DIN=UnicodeData.txt -DOUT=lower_table.cpp -P gen_lower_table.cmake
file(READ "${IN}" _text)
# Fields are separated by ";", which is also CMake's list separator: use "," and one line per element.
string(REPLACE ";" "," _text "${_text}")
string(REPLACE "\n" ";" _lines "${_text}")
set(_body "")
set(_count 0)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([0-9A-F]+),[^,]*,[^,]*,[^,]*,[^,]*,[^,]*,[^,]*,[^,]*,[^,]*,[^,]*,[^,]*,[^,]*,[^,]*,([0-9A-F]+),")
    string(APPEND _body "    {0x${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}},\n")
    math(EXPR _count "${_count} + 1")
  endif()
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from UnicodeData.txt: code point -> simple lower-case mapping, ascending.\n#include \"core/unicode_table.h\"\n\nconst lowerPair lowerTable[] = {\n${_body}};\nconst unsigned lowerTableSize = ${_count};\n")
file(RENAME "${OUT}.tmp" "${OUT}")
