if(NOT SYMBOL)
  set(SYMBOL kvEnglishStringTable)
endif()
get_filename_component(_name "${IN}" NAME)
file(READ "${IN}" _text)
file(WRITE "${OUT}.tmp"
  "// Generated from ${_name}; do not edit.\n"
  "extern const char ${SYMBOL}[];\n"
  "const char ${SYMBOL}[] = R\"KVSTRINGTABLE(${_text})KVSTRINGTABLE\";\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
