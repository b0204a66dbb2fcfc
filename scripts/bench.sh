#!/usr/bin/env bash
# Builds the benchmarks in Release next to their reference libraries
# (installing the optional Debian -dev packages with apt-get), runs them on one
# thread and prints one table: benchmark, data, ours, reference, ratio
# (medians of three runs; a ratio above 1 means ours is slower).
# Usage: bash scripts/bench.sh [build-dir]   (default build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${1:-build-bench}
jobs=${VOQ_JOBS:-$(nproc)}

optional=(libopencv-dev libassimp-dev libnanoflann-dev libmeshoptimizer-dev libopen3d-dev libcgal-dev)
missing=()
for p in "${optional[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    # Only packages the configured archives offer.
    if apt-cache policy "$p" 2>/dev/null | grep -q "Candidate: [0-9]"; then missing+=("$p"); fi
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing reference libraries: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVOQ_BUILD_TESTS=OFF -DVOQ_BENCH_REFERENCES=ON >/dev/null
programs=(imgfilter imgrotate imgresize token meshio kdtree)
targets=()
for p in "${programs[@]}"; do targets+=("bench_$p"); done
cmake --build "$build" --target "${targets[@]}" -j"$jobs" >/dev/null

# Medians in milliseconds, keyed by benchmark name without the aggregate suffix.
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for p in "${programs[@]}"; do
  echo "running bench_$p ..." >&2
  OMP_NUM_THREADS=1 "$build/bench/bench_$p" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    2>/dev/null | awk '$1 ~ /_median$/ {
        name = $1; sub(/_median$/, "", name); sub(/\/iterations:[0-9]+$/, "", name)
        t = $2; u = $3
        if (u == "ns") t /= 1e6; else if (u == "us") t /= 1e3; else if (u == "s") t *= 1e3
        print name, t
        for (i = 4; i <= NF; ++i) if ($i ~ /^peak_per_byte=/) { sub(/^peak_per_byte=/, "", $i); print name "#peak", $i } }' >>"$results"
done

# benchmark | data | ours | reference (empty: none)
pairs=(
  "ImgFltMean 31x31|4096x4096 float|BM_ImgFltMean31|BM_CvBoxFilter31"
  "ImgFltGauss 5 taps|4096x4096 float|BM_ImgFltGauss/5|BM_CvGaussianBlur/5"
  "ImgFltGauss 15 taps|4096x4096 float|BM_ImgFltGauss/15|BM_CvGaussianBlur/15"
  "ImgRotate 30 deg bilinear|4096x4096 bytes|BM_ImgRotate30/1|BM_CvWarpAffine30/1"
  "ImgRotate 30 deg nearest|4096x4096 bytes|BM_ImgRotate30/0|BM_CvWarpAffine30/0"
  "ImgMatch step 1 (exhaustive)|64x64 in 2048x2048 float|BM_ImgMatch/1|BM_CvMatchTemplate"
  "SetMesh (weld)|1M-triangle torus|BM_SetMesh|BM_MeshoptRemap"
  "ReadSTL binary|1M triangles|BM_ReadSTL|BM_AssimpReadSTL/join:0"
  "KDTree build|points|BM_KDTreeBuild|BM_NanoflannBuild"
  "KDTree closest|queries|BM_KDTreeClosestNode|BM_NanoflannClosest"
  "CToken::Open|200 MB ASCII STL|BM_TokenOpenAsciiStl|"
)
lookup() { awk -v n="$1" '$1 == n { print $2; exit }' "$results"; }
printf '%-30s %-26s %12s %12s %7s\n' benchmark data "ours ms" "ref ms" ratio
for row in "${pairs[@]}"; do
  IFS='|' read -r label data ours ref <<<"$row"
  a=$(lookup "$ours")
  b=""
  [ -n "$ref" ] && b=$(lookup "$ref")
  [ -z "$a" ] && continue
  if [ -n "$b" ]; then
    awk -v l="$label" -v d="$data" -v a="$a" -v b="$b" \
      'BEGIN { printf "%-30s %-26s %12.1f %12.1f %7.2f\n", l, d, a, b, a / b }'
  else
    awk -v l="$label" -v d="$data" -v a="$a" 'BEGIN { printf "%-30s %-26s %12.1f %12s %7s\n", l, d, a, "-", "-" }'
  fi
done
peak=$(lookup "BM_TokenOpenAsciiStl#peak")
[ -n "$peak" ] && echo "CToken::Open peak memory: $peak x the file size"
exit 0
