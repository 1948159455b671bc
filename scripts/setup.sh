#!/usr/bin/env bash
# Installs the Debian packages that are missing for what is to be built:
#   scripts/setup.sh           the verification program, its libraries and stand-ins (what
#                              scripts/trialdeck.sh builds): g++, CMake, make, SQLite and python3,
#                              which writes the report test's reference input report at build time
#   scripts/setup.sh tests     and what the tests add (what scripts/test-all.sh builds and runs):
#                              GoogleTest and GoogleMock for the unit tests, clang and its runtimes
#                              for the address and undefined-behaviour sanitizer build and the
#                              fuzzer of the native input/output library (the thread sanitizer
#                              comes with g++), and the linker lld, which links the test programs
#                              faster
#   scripts/setup.sh bench     and the benchmark library for the benchmarks in bench/
#   scripts/setup.sh peer      and OpenTURNS for Debian's python3 (python3-openturns), the general
#                              reliability library that bench/againstPeer.sh times the methods
#                              against; run with /usr/bin/python3
#   scripts/setup.sh callgrind and valgrind, whose callgrind counts the instructions of the benchmark
#                              scripts' runs where VALGRIND=1 asks for them
# Groups may be combined ("tests bench peer"). gfortran is installed by none of them: only the by-hand
# script that remakes the formatted-output test table needs it (see its header).
set -euo pipefail
packages=(g++ cmake make libsqlite3-dev python3)
for group in "$@"; do
  case "$group" in
    tests) packages+=(libgtest-dev libgmock-dev clang libclang-rt-14-dev lld) ;;
    bench) packages+=(libbenchmark-dev) ;;
    peer) packages+=(python3-openturns) ;;
    callgrind) packages+=(valgrind) ;;
    *) echo "setup.sh: unknown group \"$group\" (known: tests, bench, peer, callgrind)" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
