#!/usr/bin/env bash
# Starts the program. Until the editor exists this shows what was built and how to use it.
set -euo pipefail
BUILD=${1:-build}
if [ -x "$BUILD/app/tessaly" ]; then exec "$BUILD/app/tessaly"; fi
echo "Tessaly engine built in $BUILD/."
if [ -x "$BUILD/tessaly-cli" ]; then
  echo "The command-line tool is $BUILD/tessaly-cli:"
  "$BUILD/tessaly-cli" --help || true
else
  echo "The command-line tool is not built yet. Run 'make test' to run the engine's tests."
fi
