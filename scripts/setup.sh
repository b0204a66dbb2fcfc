#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that the build and the tests need
# and that are missing. Safe to run again; silent when everything is there.
#
# With --models it also unpacks the model collections that the real-file test
# (tests/realmodels) reads into $VOQ_MODEL_DATA (by default
# ~/.cache/voq-models), one folder a package. They are unpacked, not
# installed, so that none of their programs' dependencies come along; a
# package already unpacked at its current version is left as it is.
set -euo pipefail

packages=(
  g++ cmake make pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev libglew-dev libglu1-mesa-dev libgl1-mesa-dri
  libftgl-dev libfreetype-dev libtiff-dev libjpeg-dev libpolyclipping-dev
  xvfb xauth fonts-liberation fontconfig libfontconfig-dev clang-format
  admesh assimp-utils ghostscript libxml2-utils python3-ezdxf librsvg2-bin python3-pil
  clang libclang-rt-14-dev
  libassimp-dev libcoin-dev
)

# Collections of STL, OBJ, PLY and VRML files that others wrote: a peer
# library's test models, a CAD tool's STL tests, the printer beds and shapes
# of two slicers, a CAD tool's robot models, and models mostly of quads and
# larger polygons: a game's furniture and pipes (OBJ) and an electronics
# CAD tool's part models (VRML). Keep the list in step with the test's table
# of collections.
model_packages=(assimp-testmodels openscad-testing-data prusa-slicer cura freecad-common
  minetest-mod-homedecor minetest-mod-pipeworks kicad-demos)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Wait for another package manager run to finish instead of failing at once.
apt_opts=(-o DPkg::Lock::Timeout=600)
updated=0
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  $sudo apt-get "${apt_opts[@]}" update -qq
  updated=1
  $sudo apt-get "${apt_opts[@]}" install -y -qq "${missing[@]}" >/dev/null
fi

[ "${1:-}" = "--models" ] || exit 0

# The model files of package $1 go to $root/$1, with its version in .version.
# A collection that cannot be had is reported and left out: the test that
# reads it then fails with its name, while the other tests still run.
root=${VOQ_MODEL_DATA:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/voq-models}
# The candidate versions of all collections, one "package version" a line
# (one look-up: each costs a second).
candidates() {
  apt-cache policy "${model_packages[@]}" 2>/dev/null |
    awk '/^[^ ].*:$/ {p = substr($0, 1, length($0) - 1)} /Candidate:/ && $2 != "(none)" {print p, $2}'
}
versions=$(candidates)
if [ "$(wc -l <<<"$versions")" -lt ${#model_packages[@]} ] && [ $updated -eq 0 ]; then
  $sudo apt-get "${apt_opts[@]}" update -qq || true
  updated=1
  versions=$(candidates)
fi
# The candidate version of package $1.
version_of() { awk -v p="$1" '$1 == p {print $2}' <<<"$versions"; }
# Downloads package $1 into folder $2.
fetch() {
  # As root, apt fetches as its own user, who may not write into the folder.
  local download=(apt-get -qq download)
  [ "$(id -u)" -eq 0 ] && download+=(-o APT::Sandbox::User=root)
  (cd "$2" && "${download[@]}" "$1" >/dev/null)
}
unpack() {
  local pkg=$1 version tmp
  version=$(version_of "$pkg")
  if [ -z "$version" ]; then
    echo "Model collection $pkg: no such package" >&2
    return 1
  fi
  [ "$(cat "$root/$pkg/.version" 2>/dev/null)" = "$version" ] && return 0
  tmp=$(mktemp -d)
  # (Called in an "||" list, so errexit is off here: every step is checked.)
  local fetched=0
  echo "Unpacking model collection $pkg $version"
  if fetch "$pkg" "$tmp"; then
    fetched=1
  elif [ $updated -eq 0 ]; then
    # Package lists older than the archive name versions it no longer
    # holds (a security or point release replaced them): read the lists
    # anew, once, and try again.
    $sudo apt-get "${apt_opts[@]}" update -qq || true
    updated=1
    versions=$(candidates)
    version=$(version_of "$pkg")
    if [ -n "$version" ] && [ "$(cat "$root/$pkg/.version" 2>/dev/null)" = "$version" ]; then
      rm -rf "$tmp"
      return 0
    fi
    if [ -n "$version" ]; then
      echo "Unpacking model collection $pkg $version"
      fetch "$pkg" "$tmp" && fetched=1
    fi
  fi
  if [ $fetched -eq 1 ] &&
    dpkg-deb --fsys-tarfile "$tmp"/*.deb >"$tmp/data.tar" &&
    { tar -tf "$tmp/data.tar" | grep -iE '\.(stl|obj|mtl|ply|wrl)$' >"$tmp/list"; } &&
    rm -rf "$root/$pkg" && mkdir -p "$root/$pkg" &&
    tar -xf "$tmp/data.tar" -C "$root/$pkg" -T "$tmp/list" &&
    echo "$version" >"$root/$pkg/.version"; then
    rm -rf "$tmp"
    return 0
  fi
  rm -rf "$tmp"
  echo "Model collection $pkg: could not be downloaded or unpacked" >&2
  return 1
}
for p in "${model_packages[@]}"; do
  unpack "$p" || true
done
