# Writes the gperf input of one of the assembler's keyword lookups from the
# instruction or register table, so that the table stays the only list.
#   -DTABLE=<rsp_ops.def | rsp_regs.def> -DKIND=<ops | regs | cop0_regs> -DOUT=<file>
# ops: every row the assembler knows, keyed to its index in the table (the
# generated code checks each index against the table's mnemonic at compile
# time). regs, cop0_regs: every name with its register number.
file(STRINGS ${TABLE} lines)
set(body "")
set(checks "")
set(index 0)
foreach(line IN LISTS lines)
  if(KIND STREQUAL "ops" AND line MATCHES "^RSP_OP\\(\"([^\"]+)\", *([a-z0-9_]+), *.*, *([a-z]+)\\)$")
    if(CMAKE_MATCH_3 STREQUAL "both")
      string(APPEND body "${CMAKE_MATCH_1}, ${index}\n")
      string(APPEND checks "static_assert(same_text(rsp::RSP_OPS[${index}].mnemonic, \"${CMAKE_MATCH_1}\"));\n")
    endif()
    math(EXPR index "${index} + 1")
  elseif(KIND STREQUAL "regs" AND line MATCHES "^SCALAR_REG\\(([0-9]+), *\"([^\"]+)\", *[a-z]+\\)$")
    string(APPEND body "${CMAKE_MATCH_2}, ${CMAKE_MATCH_1}\n")
  elseif(KIND STREQUAL "cop0_regs" AND line MATCHES "^COP0_REG\\(([0-9]+), *\"([^\"]+)\"\\)$")
    string(APPEND body "${CMAKE_MATCH_2}, ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(body STREQUAL "")
  message(FATAL_ERROR "no ${KIND} rows in ${TABLE}")
endif()

if(KIND STREQUAL "ops")
  set(class rspops_hash)
  set(hash ops_hash)
  set(row op_keyword)
  set(func in_op_keywords)
else()
  set(class ${KIND}_hash)
  if(KIND STREQUAL "regs")
    set(hash reg_hash)
    set(func in_reg_set)
  else()
    set(hash cop0_reg_hash)
    set(func in_cop0_reg_set)
  endif()
  set(row reg_t)
endif()

set(text "%language=C++
%define class-name ${class}
%define hash-function-name ${hash}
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
#include \"rsp_ops.h\"
namespace kovel {
%}
struct ${row};
%%
${body}%%
const ${row}* ${func}(const char* str, size_t len) { return ${class}::lookup(str, len); }
${checks}}  // namespace kovel
")
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
