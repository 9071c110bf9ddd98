#!/usr/bin/env bash
# Set-up, build the program and the model generator (nothing else), then run
# an example model in a scratch copy of its folder.
# Usage: scripts/run-example.sh [example-name]   (default: footing)
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:-footing}
if [ ! -f "examples/$name/2dyouso.dat" ]; then
  echo "run-example: no example \"$name\"; the examples are:" $(ls examples) >&2
  exit 2
fi
bash scripts/setup.sh --target fem2d --target gen_model build
work=$(mktemp -d "${TMPDIR:-/tmp}/fem2d-$name.XXXX")
cp -r "examples/$name/." "$work/"
(cd "$work" && "$OLDPWD/build/fem2d" </dev/null)
echo "Results in $work (result.d)"
