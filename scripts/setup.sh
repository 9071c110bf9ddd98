#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks and builds the program.
# Usage: scripts/setup.sh [--target NAME]... [build-dir] [extra cmake args...]
#   --target NAME   build only this CMake target (repeatable); default: all
#                   targets (program, generator, test suite, benchmarks)
set -euo pipefail
cd "$(dirname "$0")/.."
targets=()
while [ $# -gt 0 ] && [ "$1" = "--target" ]; do
  targets+=(--target "$2"); shift 2
done
need=()
for p in g++ cmake make libgtest-dev libsuitesparse-dev libopenblas-dev libopenblas0-serial libomp-dev; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${need[@]}"
fi
build=${1:-build}; shift || true
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
