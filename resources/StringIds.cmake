# Writes the header of named string ids from the English string table
# ("<id><TAB><Name><TAB><text>"), so that code names every text it loads.
# Stops the build on an entry without a name, a name that is not of the form
# Ids<Word>, a number the table cannot key (0 or above 65535), or a name or
# number given twice: each would make a look-up silently pick a text nobody
# meant. The ids get a type of their own, so that no number stands in for one.
get_filename_component(_name "${IN}" NAME)
file(READ "${IN}" _text)
# One list element per line; the texts may hold ';' and brackets, which a
# CMake list would split or group, so they are masked first.
string(REPLACE ";" "<semicolon>" _text "${_text}")
string(REPLACE "[" "<open>" _text "${_text}")
string(REPLACE "]" "<close>" _text "${_text}")
string(REPLACE "\\" "<backslash>" _text "${_text}")
string(REPLACE "\n" ";" _lines "${_text}")
set(_number 0)
set(_errors "")
set(_body "")
foreach(_line IN LISTS _lines)
  math(EXPR _number "${_number} + 1")
  string(REGEX REPLACE "\r$" "" _line "${_line}")
  if(_line MATCHES "^[ \t]*$" OR _line MATCHES "^#")
    continue()
  endif()
  if(NOT _line MATCHES "^([0-9]+)\t([^\t]*)\t")
    string(APPEND _errors "${_name}:${_number}: no name column (\"<id><TAB><Name><TAB><text>\")\n")
    continue()
  endif()
  set(_id "${CMAKE_MATCH_1}")
  set(_sym "${CMAKE_MATCH_2}")
  math(EXPR _id "${_id}")
  if(_id EQUAL 0 OR _id GREATER 65535)
    string(APPEND _errors "${_name}:${_number}: string ${_id} is outside the table's ids 1 to 65535\n")
    continue()
  endif()
  if(NOT _sym MATCHES "^Ids[A-Z][A-Za-z0-9]*$")
    string(APPEND _errors "${_name}:${_number}: \"${_sym}\" is not a name of the form Ids<Word>\n")
    continue()
  endif()
  if(DEFINED _seen_id_${_id})
    string(APPEND _errors "${_name}:${_number}: string ${_id} given twice (also line ${_seen_id_${_id}})\n")
  endif()
  if(DEFINED _seen_sym_${_sym})
    string(APPEND _errors "${_name}:${_number}: name ${_sym} given twice (also line ${_seen_sym_${_sym}})\n")
  endif()
  set(_seen_id_${_id} ${_number})
  set(_seen_sym_${_sym} ${_number})
  string(APPEND _body "inline constexpr StringId ${_sym}{${_id}};\n")
endforeach()
if(_errors)
  message(FATAL_ERROR "${_errors}")
endif()
file(WRITE "${OUT}.tmp"
  "// Generated from ${_name}; do not edit. The names of the string table's ids.\n"
  "#pragma once\n\n"
  "#include <cstdint>\n\n"
  "// The id of a text in the string table. Not a number, so that the compiler\n"
  "// refuses a number typed where a text is meant; StringId{} is no text.\n"
  "enum class StringId : std::uint16_t {};\n\n"
  "// The number the table and the language packs key the text by.\n"
  "constexpr std::uint16_t ToNumber(StringId id) { return static_cast<std::uint16_t>(id); }\n\n"
  "// The id of a number that comes from outside the code (a command id, a\n"
  "// stored choice); a number the table cannot key gives StringId{}, no text.\n"
  "constexpr StringId StringIdFromNumber(unsigned number)\n"
  "{\n"
  "    return number <= 0xFFFFu ? static_cast<StringId>(number) : StringId{};\n"
  "}\n\n"
  "${_body}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
