#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and builds and runs a small
# consumer project against it with find_package(voq).
# Usage: check-install.sh <build dir> <c++ compiler>
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
cxx="$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
cmake -S "$src/tests/consumer" -B "$tmp/build" -DCMAKE_PREFIX_PATH="$tmp/prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$tmp/build" >/dev/null
"$tmp/build/voq_consumer"
