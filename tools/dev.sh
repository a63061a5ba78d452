#!/usr/bin/env bash
# One entry for every developer task on a fresh Debian 12 machine:
#   tools/dev.sh run    install what is missing, build, start s3dtool on TESTGFX
#   tools/dev.sh test   install what is missing, build, run every test
#   tools/dev.sh bench  install what is missing, build, run the benchmarks
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${S3D_BUILD_DIR:-$root/build}
jobs=$(nproc)

packages=(build-essential cmake ninja-build pkg-config
  libpng-dev libjpeg-dev libtiff-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev libegl-dev
  xvfb xdotool openbox x11-utils imagemagick python3 clang libclang-rt-14-dev)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_tree() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

case "${1:-}" in
  run)
    install_missing
    build_tree "$build"
    cd "$root"  # s3dtool reads TESTGFX/ and sys.ini from its current directory
    exec "$build/s3dtool"
    ;;
  test)
    install_missing
    build_tree "$build"
    (cd "$build" && ctest -j "$jobs" --output-on-failure)
    ;;
  bench)
    install_missing
    build_tree "$build" -DCMAKE_BUILD_TYPE=Release
    "$build/bench/s3d_bench" "${@:2}"
    ;;
  *)
    echo "usage: tools/dev.sh run|test|bench" >&2
    exit 2
    ;;
esac
