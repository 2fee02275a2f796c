# Writes OUT with the git commit of SRC (forty zeros outside git), touching it
# only when the text changes.
set(hash "0000000000000000000000000000000000000000")
execute_process(COMMAND git -C ${SRC} rev-parse HEAD
  OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
if(rc EQUAL 0 AND out MATCHES "^[0-9a-f]+$")
  string(LENGTH "${out}" len)
  if(len EQUAL 40)
    set(hash "${out}")
  endif()
endif()
set(PARENT_HASH "${hash}")
configure_file(${SRC}/src/cli/version_hash.h.in ${OUT}.tmp @ONLY)
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
