#!/usr/bin/env bash
# Builds the benchmarks in Release next to their reference libraries
# (installing the optional Debian -dev packages with apt-get) and prints one
# table: benchmark, data, ours and the reference's times (min and median) and
# the ratios of the mins and of the medians (above 1: ours is slower).
#
# Every timed run is a process of its own, pinned to one CPU, on one thread;
# ours and the reference alternate process by process for ROUNDS rounds, so
# a load that comes and goes on a shared machine falls on both.
# Usage: bash scripts/bench.sh [build-dir]   (default build-bench)
# Environment: VOQ_BENCH_CPU (default the last allowed CPU), VOQ_BENCH_ROUNDS
# (default 3), VOQ_BENCH_FILTER (only rows whose label matches this regex).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${1:-build-bench}
jobs=${VOQ_JOBS:-$(nproc)}
# The last CPU this process may run on (not nproc - 1: in a container the
# allowed CPUs need not start at 0).
allowed=$(taskset -cp $$ 2>/dev/null | sed 's/.*: *//')
allowed=${allowed##*,}
cpu=${VOQ_BENCH_CPU:-${allowed##*-}}
cpu=${cpu:-0}
rounds=${VOQ_BENCH_ROUNDS:-3}
only=${VOQ_BENCH_FILTER:-}

optional=(libopencv-dev libassimp-dev libnanoflann-dev libmeshoptimizer-dev libopen3d-dev libadmesh-dev libvtk9-dev libcgal-dev)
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

# label | data | program | ours | reference (empty: none). Ours and the
# reference are benchmark names without their /iterations:N suffix.
pairs=(
  "ImgFltMean 31x31|4096x4096 float|imgfilter|BM_ImgFltMean31|BM_CvBoxFilter31"
  "ImgFltGauss 5 taps|4096x4096 float|imgfilter|BM_ImgFltGauss/5|BM_CvGaussianBlur/5"
  "ImgFltGauss 15 taps|4096x4096 float|imgfilter|BM_ImgFltGauss/15|BM_CvGaussianBlur/15"
  "ImgCannyEdge n=5|4096x4096 float|segment_contours|BM_ImgCannyEdge|BM_CvGaussianCanny"
  "ImgResize linear up|4096^2 -> 8192^2 float|imgresize|BM_ImgResize/size:8192/mode:1|BM_CvResize/size:8192/interp:1"
  "ImgProjDefm bilinear|2048x2048 float|imgprojdefm|BM_ImgProjDefm/1|BM_CvWarpPerspective/1"
  "ImgProjDefm nearest|2048x2048 float|imgprojdefm|BM_ImgProjDefm/0|BM_CvWarpPerspective/0"
  "ImgRotate 30 deg bilinear|4096x4096 bytes|imgrotate|BM_ImgRotate30/1|BM_CvWarpAffine30/1"
  "ImgRotate 30 deg nearest|4096x4096 bytes|imgrotate|BM_ImgRotate30/0|BM_CvWarpAffine30/0"
  "ImgMatch step 1 (exhaustive)|64x64 in 2048x2048 float|imgresize|BM_ImgMatch/1|BM_CvMatchTemplate"
  "SetMesh (weld)|1M-triangle torus|meshio|BM_SetMesh|BM_MeshoptRemap"
  "ReadSTL binary|1M triangles|meshio|BM_ReadSTL|BM_AssimpReadSTL/join:0"
  "ReadSTL ASCII|18 MB, 70k triangles|meshio|BM_ReadAsciiSTL|BM_AssimpReadAsciiSTL"
  "KDTree build|points|kdtree|BM_KDTreeBuild|BM_NanoflannBuild"
  "KDTree closest|queries|kdtree|BM_KDTreeClosestNode|BM_NanoflannClosest"
  "CToken::Open|200 MB ASCII STL|token|BM_TokenOpenAsciiStl|"
  "Repair 1,000 holes|998k-triangle torus|meshrepair|BM_RepairHoles|BM_AdmeshFillHoles"
  "Sign end to end|1M-triangle STL|signing|BM_SignPipeline|"
  "ImgWatershed|4096^2 touching discs|segment_regions|BM_ImgWatershed|BM_CvWatershed"
  "ImgTraceBoundary|2,025 rings in 4096^2|segment_contours|BM_ImgTraceBoundary|BM_CvFindContours"
  "ImgMaskRing|region with holes 4096^2|segment_regions|BM_ImgMaskRing|BM_CvFillPolyPolylines"
  "ImgIsoSurface (per call)|256^3 bytes|volume|BM_ImgIsoSurface|BM_VtkMarchingCubes"
)
rows=()
for row in "${pairs[@]}"; do
  label=${row%%|*}
  if [ -z "$only" ] || [[ $label =~ $only ]]; then rows+=("$row"); fi
done
[ ${#rows[@]} -gt 0 ] || { echo "No benchmark matches '$only'." >&2; exit 1; }

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVOQ_BUILD_TESTS=OFF -DVOQ_BENCH_REFERENCES=ON >/dev/null
targets=()
for row in "${rows[@]}"; do
  IFS='|' read -r _ _ prog _ _ <<<"$row"
  t="bench_$prog"
  [[ " ${targets[*]-} " == *" $t "* ]] || targets+=("$t")
done
cmake --build "$build" --target "${targets[@]}" -j"$jobs" >/dev/null

# One process: the benchmark's time in milliseconds on the first line, its
# counters (name=value) on the next ones; nothing when it did not run (a
# reference library that is not installed).
results=$(mktemp)
trap 'rm -f "$results"' EXIT
run_one() {
  local prog=$1 name=$2
  OMP_NUM_THREADS=1 taskset -c "$cpu" "$build/bench/bench_$prog" --benchmark_color=false \
    --benchmark_filter="^${name}(/iterations:[0-9]+)?\$" 2>/dev/null | awk -v n="$name" '{
        b = $1; sub(/\/iterations:[0-9]+$/, "", b)
        if (b != n) next
        t = $2; u = $3
        if (u == "ns") t /= 1e6; else if (u == "us") t /= 1e3; else if (u == "s") t *= 1e3
        print t
        for (i = 4; i <= NF; ++i) if ($i ~ /=/) print $i
        exit }'
}
record() { # key value
  [ -n "$2" ] && echo "$1 $2" >>"$results"
  return 0
}
for ((r = 1; r <= rounds; ++r)); do
  for row in "${rows[@]}"; do
    IFS='|' read -r label _ prog ours ref <<<"$row"
    echo "round $r/$rounds: $label ..." >&2
    for name in "$ours" $ref; do
      # A run that fails or crashes leaves its cell empty instead of ending
      # the script (set -e, pipefail).
      out=$(run_one "$prog" "$name" || true)
      record "$name" "$(head -n 1 <<<"$out")"
      peak=$(grep '^peak_per_byte=' <<<"$out" | head -n 1 | cut -d= -f2 || true)
      record "$name#peak" "$peak"
    done
  done
done

# Min and median of a key's times.
stats() {
  awk -v n="$1" '$1 == n { v[++c] = $2 } END {
      if (c == 0) exit
      for (i = 2; i <= c; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      med = c % 2 ? v[(c + 1) / 2] : (v[c / 2] + v[c / 2 + 1]) / 2
      print v[1], med }' "$results"
}
echo "pinned to CPU $cpu, $rounds rounds; times in ms as min / median; ratio = ours / reference"
printf '%-30s %-26s %19s %19s %13s\n' benchmark data ours reference "ratio"
for row in "${rows[@]}"; do
  IFS='|' read -r label data _ ours ref <<<"$row"
  a=$(stats "$ours")
  [ -z "$a" ] && continue
  b=""
  [ -n "$ref" ] && b=$(stats "$ref")
  awk -v l="$label" -v d="$data" -v a="$a" -v b="$b" 'BEGIN {
      split(a, x, " ")
      if (b == "") { printf "%-30s %-26s %8.1f / %8.1f %19s %13s\n", l, d, x[1], x[2], "-", "-"; exit }
      split(b, y, " ")
      printf "%-30s %-26s %8.1f / %8.1f %8.1f / %8.1f %5.2f / %5.2f\n", l, d, x[1], x[2], y[1], y[2], x[1] / y[1], x[2] / y[2] }'
done
peak=$(stats "BM_TokenOpenAsciiStl#peak" | cut -d' ' -f1)
[ -n "$peak" ] && echo "CToken::Open peak memory: $peak x the file size"
exit 0
