#!/usr/bin/env bash
# Runs the libFuzzer targets (built in build-fuzz/ by make) with dictionaries
# made from the instruction and register tables and seed corpora made from
# the fixtures.
#
#   tools/fuzz.sh check SECONDS   the inputs of fuzz/regressions/, then every
#                                 target for SECONDS, all at once (make test)
#   tools/fuzz.sh run SECONDS     every target for SECONDS, the cores shared out
#                                 among them (make fuzz; FUZZ_JOBS=N gives each
#                                 target N processes instead)
#
# Findings land in build-fuzz/fuzz/artifacts/; the corpora grow in
# build-fuzz/fuzz/corpus/. The script fails when any target finds a crash.
set -euo pipefail
mode=${1:?check or run}
seconds=${2:?seconds}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build-fuzz
work=$bin/fuzz
targets=(kovel_fuzz kovel_symbols_fuzz kovel_lines_fuzz kovel_expression_fuzz kovel_structure_fuzz dunvik_fuzz
  dunvik_roundtrip_fuzz)
cd "$root"

for t in "${targets[@]}"; do
  rm -rf "$work/seeds/$t"
  mkdir -p "$work/seeds/$t" "$work/corpus/$t"
done
mkdir -p "$work/artifacts"

# Dictionaries: every mnemonic and register name of the tables, the
# directives (the keywords of the assembler's directive table), and the rest
# of the operand syntax.
directives=$(sed -n '/^constexpr directive DIRECTIVES\[\] = {/,/^};/s/^ *{\("\.[a-z]*"\),.*/\1/p' \
  src/kovel/kovel_passes.cpp)
[ -n "$directives" ] || { echo "fuzz.sh: no directive table in src/kovel/kovel_passes.cpp" >&2; exit 1; }
{
  "$bin/fuzz_dictionary"
  printf '%s\n' "$directives"
  printf '"%s"\n' '%hi(' '%lo(' '[' ']' '(' ')' , : '#' // 0x ADDRESS_START ' = ' .if .ifdef .ifndef .elseif .else .endif '#define' 1: 1b 1f @@
  printf '"%s"\n' .macro .endm .exitm .rept .irp .endr .include '\\@' '\\()' ':req' ':vararg' '# 1 \"' '#line '
} >"$work/kovel.dict"
{
  cat "$work/kovel.dict"
  printf '%s\n' '" = "' '";"' '"\x00"' '"\x0a"'
} >"$work/kovel_symbols.dict"
printf '"%s"\n' '<<' '>>' '<=' '>=' '==' '!=' '&&' '||' 0x 0b "'" '(' ')' >"$work/kovel_expression.dict"
dict_of() {
  case $1 in
    kovel_fuzz) echo "-dict=$work/kovel.dict" ;;
    kovel_symbols_fuzz) echo "-dict=$work/kovel_symbols.dict" ;;
    kovel_expression_fuzz) echo "-dict=$work/kovel_expression.dict" ;;
  esac
}

# Seeds (kovel_lines_fuzz builds its own lines): the fixtures whole and line
# by line; their images, behind the four bytes of the start address, for the
# disassembler (for the round trip also at start addresses where jumps and
# addresses change their rules: the RSP's own at 0x4000000, the top of a
# 256 MiB region, the top of the address space, a start that is no word
# address); their symbol files in front of them for the symbol files.
n=0
for f in tests/asm/*.s examples/*.s; do
  name=$(basename "$f" .s)
  cp "$f" "$work/seeds/kovel_fuzz/$name.s"
  while IFS= read -r line; do
    n=$((n + 1))
    printf '%s\n' "$line" >"$work/seeds/kovel_fuzz/line$n.s"
  done <"$f"
  sym=$work/seeds/$name.sym
  if "$bin/kovel" -S "$sym" -o "$work/seeds/$name.bin" "$f" </dev/null >/dev/null 2>&1; then
    { printf '\000\000\000\200'; cat "$work/seeds/$name.bin"; } >"$work/seeds/dunvik_fuzz/$name.bin"
    for start in '\000\000\000\200' '\004\000\020\000' '\003\377\377\000' '\017\377\377\000' \
      '\377\377\377\000' '\000\000\000\201'; do
      { printf "$start"; cat "$work/seeds/$name.bin"; } >"$work/seeds/dunvik_roundtrip_fuzz/$name-$(printf "$start" | od -An -tx1 | tr -d ' ')"
    done
    { cat "$sym"; printf '\000'; cat "$f"; } >"$work/seeds/kovel_symbols_fuzz/$name"
    # The image again, with its symbol file and two data ranges behind it.
    for t in dunvik_fuzz dunvik_roundtrip_fuzz; do
      { printf '\000\000\000\200'; cat "$work/seeds/$name.bin"; printf '\n%%%%\n0x84-0x8A 0x90-0xA0\n';
        cat "$sym"; printf '\n%%%%\nl_0x00000080 = 0x84;\nbad-name = 0x80;\n'; } >"$work/seeds/$t/$name-named"
    done
  fi
  rm -f "$sym" "$work/seeds/$name.bin"
done
printf 'jt = 0x00000000;\nbase = 0x1000;\n\000.word base\njt:\n.word jt\nj jt\n' >"$work/seeds/kovel_symbols_fuzz/chain"
# Expressions of every operator, for the evaluator and its reference.
n=0
for e in '1+2<<1' '(6&3+1)*-2' '0xA4040010 >> 16' '-7 / 2 % 3' "'A' ^ 0b101 | 010" '1 < 2 && 3 >= 4 || !0' \
  '~0 != 1 == 0' '((((1))))-(2)' '5 / (3 - 3)' '0xFFFFFFFFFFFFFFFF + 1 << 63 >> 70'; do
  n=$((n + 1))
  printf '%s' "$e" >"$work/seeds/kovel_expression_fuzz/e$n"
done

if [ "$mode" = check ]; then
  # Every input that once made a target fail, run once.
  for t in "${targets[@]}"; do
    if compgen -G "fuzz/regressions/$t/*" >/dev/null; then
      "$bin/$t" fuzz/regressions/"$t"/* >"$work/$t.regressions.log" 2>&1 || {
        cat "$work/$t.regressions.log"
        echo "$t: a regression input fails" >&2
        exit 1
      }
    fi
  done
  jobs_each=0
else
  jobs_each=${FUZZ_JOBS:-$(($(nproc) / ${#targets[@]}))}
  [ "$jobs_each" -ge 1 ] || jobs_each=1
fi

pids=()
for t in "${targets[@]}"; do
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1
    -artifact_prefix="$work/artifacts/$t-" $(dict_of "$t"))
  if [ "$jobs_each" -gt 0 ]; then
    # Processes of their own that share the corpus; each writes fuzz-N.log.
    rm -rf "$work/$t.jobs"
    mkdir -p "$work/$t.jobs"
    (cd "$work/$t.jobs" && exec "$bin/$t" "${args[@]}" -jobs="$jobs_each" -workers="$jobs_each" -reload=1 \
      "$work/corpus/$t" "$work/seeds/$t" >"$work/$t.log" 2>&1) &
  else
    "$bin/$t" "${args[@]}" "$work/corpus/$t" "$work/seeds/$t" >"$work/$t.log" 2>&1 &
  fi
  pids+=($!)
done

finding='^==[0-9]+== ?ERROR|^SUMMARY: '
status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  logs=("$work/$t.log")
  [ "$jobs_each" -gt 0 ] && logs=("$work/$t.jobs"/fuzz-*.log)
  if wait "${pids[$i]}" && ! grep -aqE "$finding" "${logs[@]}"; then
    runs=$(cat "${logs[@]}" | awk '/^stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }')
    echo "$t: $runs runs, no finding"
  else
    status=1
    for log in "${logs[@]}"; do
      if grep -aqE "$finding" "$log"; then tail -n 60 "$log"; fi
    done
    echo "$t: FAILED, see ${logs[*]} and $work/artifacts/" >&2
  fi
done
exit $status
