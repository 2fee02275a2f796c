#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine: as root with
# apt-get, otherwise it prints the command to run.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
command -v gperf >/dev/null || need+=(gperf)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
# The microbenchmarks (built with everything, run only by hand).
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
if [ "${1:-}" = "--tests" ]; then
  command -v mips-linux-gnu-as >/dev/null || need+=(binutils-mips-linux-gnu)
  command -v groff >/dev/null || need+=(groff-base)
  command -v dpkg-deb >/dev/null || need+=(dpkg)
  command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
  command -v strace >/dev/null || need+=(strace)
  command -v setpriv >/dev/null || need+=(util-linux)
  # The fuzz targets: clang with its libFuzzer runtime.
  command -v clang++ >/dev/null || need+=(clang)
  if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
      clang++ -x c++ -fsanitize=fuzzer -o /dev/null - >/dev/null 2>&1; then
    need+=(libclang-rt-dev)
  fi
fi
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}"
else
  echo "Missing packages: ${need[*]}" >&2
  echo "Install them with: sudo apt-get install ${need[*]}" >&2
  exit 1
fi
