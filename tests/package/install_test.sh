#!/usr/bin/env bash
# Installs a build with `cmake --install`, builds its Debian package with
# CPack and installs that with dpkg into a scratch root (no root rights
# needed), then runs the installed programs and asks man for their pages.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

programs="kovel dunvik kovel-dbg dunvik-dbg"
pages=$(for p in $programs; do echo "$p.1"; done)

# The installed programs work: dma.s assembles to its committed image and
# lists back; the debug variant's version carries its suffix.
check_programs() {
  local bin=$1
  "$bin/kovel" -e 0x1000 -o "$tmp/dma.bin" "$src/examples/dma.s" </dev/null
  cmp "$tmp/dma.bin" "$src/tests/examples/dma.bin" || fail "$bin/kovel: dma.bin differs"
  # (Outputs are taken whole before they are searched: a grep -q that stops
  # early would end the writer with SIGPIPE, which pipefail reports.)
  local out
  out=$("$bin/dunvik" -p 0x1000 "$tmp/dma.bin" </dev/null)
  grep -qx $'\tmfc0   t0, SP_DMA_BUSY' <<<"$out" || fail "$bin/dunvik: no listing"
  out=$("$bin/kovel-dbg" -v </dev/null 2>&1)
  grep -q '^kovel: version [0-9.]*d$' <<<"$out" || fail "$bin/kovel-dbg -v"
  out=$("$bin/dunvik-dbg" -v </dev/null 2>&1)
  grep -q '^dunvik: version [0-9.]*d$' <<<"$out" || fail "$bin/dunvik-dbg -v"
}

# Each page is there, compressed or not, and man finds it under its name.
check_pages() {
  local man=$1
  for page in $pages; do
    [ -f "$man/man1/$page.gz" ] || [ -f "$man/man1/$page" ] || fail "no page $man/man1/$page"
  done
  if command -v man >/dev/null; then
    # The debug variants' pages lead to the programs' own.
    for p in kovel dunvik; do
      for name in "$p" "$p-dbg"; do
        [[ $(MANPATH=$man man -w "$name") == "$man/man1/$p.1"* ]] || fail "man -w $name"
      done
    done
    local page
    page=$(MANPATH=$man MANWIDTH=80 man kovel-dbg 2>/dev/null </dev/null)
    grep -q 'kovel \S* assembler for the Nintendo 64 RSP' <<<"$page" || fail "man kovel-dbg does not show kovel(1)"
  fi
}

# 1. cmake --install into a prefix of our own.
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
for p in $programs; do [ -x "$tmp/prefix/bin/$p" ] || fail "cmake --install: no bin/$p"; done
check_programs "$tmp/prefix/bin"
check_pages "$tmp/prefix/share/man"

# 2. The Debian package holds exactly the programs and the pages.
cpack -G DEB -B "$tmp/pkg" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack"; }
debs=("$tmp"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package, got ${debs[*]}"
deb=${debs[0]}
[ "$(dpkg-deb -f "$deb" Package)" = kovel ] || fail "package name"
version=$(sed -n 's/^#define VERSION_\(MAJOR\|MINOR\|MICRO\) \([0-9]*\)$/\2/p' "$src/src/cli/version.h" | paste -sd.)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version, expected $version"
[[ $(dpkg-deb -f "$deb" Depends) == *libc6* ]] || fail "no dependency on libc6"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
expected=$( (for p in $programs; do echo "./usr/bin/$p"; done
             for p in $pages; do echo "./usr/share/man/man1/$p.gz"; done) | sort)
[ "$files" = "$expected" ] || fail "package contents:"$'\n'"$files"$'\n'"expected:"$'\n'"$expected"

# 3. dpkg installs it into a scratch root whose database knows the packages
# it depends on (as this system has them), and removes it without a trace.
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
deps=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*//; s/|.*//; s/ //g' | grep .)
# shellcheck disable=SC2086
dpkg-query -s $deps >"$root/var/lib/dpkg/status"
# shellcheck disable=SC2086
for p in $(dpkg-query -W -f '${binary:Package}\n' $deps); do : >"$root/var/lib/dpkg/info/$p.list"; done
dpkg_root() { HOME=$tmp dpkg --root="$root" --force-not-root --force-script-chrootless --log=/dev/null "$@"; }
dpkg_root -i "$deb" >/dev/null
[ "$(dpkg_root -s kovel | sed -n 's/^Status: //p')" = "install ok installed" ] || fail "dpkg -i: not installed"
check_programs "$root/usr/bin"
check_pages "$root/usr/share/man"
dpkg_root -r kovel >/dev/null
left=$(find "$root/usr" -type f 2>/dev/null || true)
[ -z "$left" ] || fail "dpkg -r left: $left"
echo "install and package: ok"
