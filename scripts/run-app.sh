#!/usr/bin/env bash
# Installs what is missing, builds everything in Release and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${VOQ_JOBS:-$(nproc)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVOQ_BUILD_TESTS=OFF -DVOQ_BUILD_BENCH=OFF >/dev/null
# Only the program: the benchmarks are not needed to run it.
cmake --build build --target quandrel -j"$jobs"
app=build/Fig/quandrel
# The OpenGL view uses GLX: keep GTK on X11 even in a Wayland session.
export GDK_BACKEND=x11
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting the application under xvfb-run."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$app"
fi
exec "$app"
