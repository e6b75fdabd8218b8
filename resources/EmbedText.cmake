file(READ "${IN}" _text)
file(WRITE "${OUT}.tmp"
  "// Generated from strings.en.txt; do not edit.\n"
  "extern const char kvEnglishStringTable[];\n"
  "const char kvEnglishStringTable[] = R\"KVSTRINGTABLE(${_text})KVSTRINGTABLE\";\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
