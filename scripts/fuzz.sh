#!/usr/bin/env bash
# Runs one fuzz target for real: scripts/fuzz.sh NAME MINUTES [LIBFUZZER FLAGS]
#
# Builds the libFuzzer programs with clang, ASan and UBSan in build-fuzz,
# then fuzzes fuzz/NAME.cpp for MINUTES minutes (default 1), starting from
# its seed corpus fuzz/corpus/NAME. New inputs go to build-fuzz/corpus/NAME
# (the seeds in the repository stay as they are); an input that fails is
# written to build-fuzz/NAME-crash-* and the script exits non-zero.
# VOQ_JOBS=N caps the parallel compile jobs. Further arguments go to
# libFuzzer, e.g. -fork=1 (fork mode: each child's failure is reported and
# the run stops on the first one) or -jobs=1 -workers=1.
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:-}
minutes=${2:-1}
shift $(($# < 2 ? $# : 2))
if [ -z "$name" ] || [ ! -f "fuzz/$name.cpp" ]; then
  echo "usage: scripts/fuzz.sh NAME MINUTES [LIBFUZZER FLAGS]   (NAME one of: $(cd fuzz && ls *.cpp | sed 's/\.cpp$//' | tr '\n' ' '))" >&2
  exit 2
fi
case "$minutes" in '' | *[!0-9]*) echo "MINUTES must be a whole number" >&2; exit 2 ;; esac
bash scripts/setup.sh
jobs=${VOQ_JOBS:-$(nproc)}
cmake -S . -B build-fuzz \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DVOQ_FUZZ=ON -DVOQ_BUILD_TESTS=OFF -DVOQ_BUILD_BENCH=OFF -DVOQ_BUILD_APP=OFF >/dev/null
cmake --build build-fuzz --target "fuzz_$name" -j"$jobs"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Targets that start the GUI library meet the platform's own process-long
# allocations at exit (D-Bus and GLib at start-up, fontconfig's
# configuration); the test run's suppressions name those libraries only, so
# a leak of ours still fails. Children of fork mode inherit the setting.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
mkdir -p "build-fuzz/corpus/$name"
# Targets that reach shapes or fonts start the GUI library, which needs a
# display; without one the fuzzer runs on a virtual screen.
runner=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
# The readers report every malformed input on stderr; keep libFuzzer's own
# output and the failure report, not that stream of messages.
"${runner[@]}" build-fuzz/fuzz/"fuzz_$name" \
  -max_total_time=$((minutes * 60)) -max_len=65536 -timeout=30 -rss_limit_mb=4096 \
  -artifact_prefix="build-fuzz/$name-crash-" -print_final_stats=1 "$@" \
  "build-fuzz/corpus/$name" "fuzz/corpus/$name"
