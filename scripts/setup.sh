#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that the build and the tests need
# and that are missing. Safe to run again; silent when everything is there.
set -euo pipefail

packages=(
  g++ cmake make pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev libglew-dev libglu1-mesa-dev libgl1-mesa-dri
  libftgl-dev libfreetype-dev libtiff-dev libpolyclipping-dev
  xvfb xauth fonts-liberation fontconfig libfontconfig-dev clang-format
  admesh assimp-utils ghostscript libxml2-utils python3-ezdxf
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Wait for another package manager run to finish instead of failing at once.
apt_opts=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${apt_opts[@]}" update -qq
$sudo apt-get "${apt_opts[@]}" install -y -qq "${missing[@]}" >/dev/null
