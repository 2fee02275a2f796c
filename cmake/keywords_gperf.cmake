# Writes the gperf input of the assembler's COP0 register lookup from the
# register table, so that the table stays the only list.
#   -DTABLE=rsp_regs.def -DKIND=cop0_regs -DOUT=<file>
file(STRINGS ${TABLE} lines)
set(body "")
foreach(line IN LISTS lines)
  if(line MATCHES "^COP0_REG\\(([0-9]+), *\"([^\"]+)\"\\)$")
    string(APPEND body "${CMAKE_MATCH_2}, ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(body STREQUAL "")
  message(FATAL_ERROR "no ${KIND} rows in ${TABLE}")
endif()

set(text "%language=C++
%define class-name ${KIND}_hash
%define hash-function-name cop0_reg_hash
%define lookup-function-name lookup
%struct-type
%readonly-tables
%enum
%compare-lengths
%define initializer-suffix ,0
%{
// Generated from ${TABLE}; do not edit.
#include <cstring>

#include \"kovel_keywords.h\"
namespace kovel {
%}
struct reg_t;
%%
${body}%%
const reg_t* find_cop0_register_name(const char* str, size_t len) { return ${KIND}_hash::lookup(str, len); }
}  // namespace kovel
")
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
