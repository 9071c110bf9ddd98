#!/usr/bin/env bash
# Set-up, build and the whole test suite (release build, then the tests
# again under the address and undefined-behaviour sanitizers unless
# GEO_SKIP_SANITIZE=1).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
(cd build && ctest --output-on-failure -j "$(nproc)" </dev/null)
if [ "${GEO_SKIP_SANITIZE:-0}" != 1 ]; then
  bash scripts/setup.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DGEO_SANITIZE=ON
  (cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$(nproc)" </dev/null)
fi
