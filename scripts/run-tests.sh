#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them all through ctest under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
# The real-file test reads model collections unpacked here, and fails when
# one is missing (a developer's own run without them skips it).
export VOQ_MODEL_DATA=${VOQ_MODEL_DATA:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/voq-models}
export VOQ_REQUIRE_MODEL_DATA=1
bash scripts/setup.sh --models
jobs=${VOQ_JOBS:-$(nproc)}
# A clone at another path reuses what an earlier one compiled: ccache sees
# paths below the clone as relative ones, and does not key objects on the
# build folder (the debug information then names the first clone's folder).
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=true
# Line tables only: sanitizer reports still name file and line, and the
# compiler and linker skip the full debug information (a sixth of the work).
cmake -S . -B build-test \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DVOQ_SANITIZE=ON -DVOQ_QUICK_TEST_CODE=ON >/dev/null
cmake --build build-test -j"$jobs"

# Any sanitizer report ends the test program with a failure.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Mesa's software renderer, so GL tests read back exact pixels.
export LIBGL_ALWAYS_SOFTWARE=1
export GALLIUM_DRIVER=llvmpipe
export NO_AT_BRIDGE=1

xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build-test --output-on-failure -j"$jobs" "$@"
