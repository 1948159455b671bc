#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
set -euo pipefail

# python3 runs the generator of the report test's reference input report at build time; clang and
# its runtimes build the native input/output library's fuzzer (scripts/fuzz.sh), the build itself
# needs g++ only.
packages=(g++ cmake make libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev gfortran python3 clang
          libclang-rt-14-dev)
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
