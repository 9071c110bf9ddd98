#!/usr/bin/env bash
# Set-up, build, then run an example model in a scratch copy of its folder.
# Usage: scripts/run-example.sh [example-name]   (default: footing)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
name=${1:-footing}
work=$(mktemp -d "${TMPDIR:-/tmp}/fem2d-$name.XXXX")
cp -r "examples/$name/." "$work/"
(cd "$work" && "$OLDPWD/build/fem2d" </dev/null)
echo "Results in $work (result.d)"
