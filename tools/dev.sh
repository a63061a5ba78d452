#!/usr/bin/env bash
# One entry for every developer task on a fresh Debian 12 machine:
#   tools/dev.sh run    install what is missing, build, start s3dtool on TESTGFX
#   tools/dev.sh test   install what is missing, build, run every test, then
#                       again under the sanitizers, then each fuzz target briefly
#   tools/dev.sh bench  install what is missing, build in Release, run the
#                       benchmarks and write docs/performance.md
#   tools/dev.sh fuzz [SECONDS]  run each fuzz target that long (default 60)
#   tools/dev.sh deps   install what is missing from the package list, nothing more
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${S3D_BUILD_DIR:-$root/build}
jobs=$(nproc)

packages=(build-essential cmake ninja-build pkg-config
  libpng-dev libjpeg-dev libtiff-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libqt6opengl6-dev libgl-dev libegl-dev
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

sanitize_build=${S3D_SANITIZE_BUILD_DIR:-$root/build-sanitize}
bench_build=${S3D_BENCH_BUILD_DIR:-$root/build-release}
fuzz_build=${S3D_FUZZ_BUILD_DIR:-$root/build-fuzz}

# The whole test suite again under AddressSanitizer (with leak checks) and
# UndefinedBehaviorSanitizer, in its own tree without Qt and benchmarks. Any
# single allocation over 640 MiB is an error: nothing may ask for more than
# the largest picture file (512 MiB) at once.
sanitizer_tests() {
  build_tree "$sanitize_build" -DS3D_SANITIZE=ON -DS3D_WITH_QT=OFF -DS3D_WITH_BENCH=OFF
  (cd "$sanitize_build" &&
    ASAN_OPTIONS=detect_leaks=1:max_allocation_size_mb=640:allocator_may_return_null=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest -j "$jobs" --output-on-failure)
}

# The libFuzzer targets, built with clang in their own tree, each run for
# $1 seconds on its corpus (kept in the tree between runs, seeded from our
# own fixtures). A finding stops with the log; the input is in artifacts/.
fuzz_targets() {
  local seconds=$1 target name log
  CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja \
    -DS3D_FUZZ=ON -DS3D_WITH_QT=OFF -DS3D_WITH_BENCH=OFF >/dev/null
  cmake --build "$fuzz_build" -j "$jobs" --target fuzz_targets
  bash "$root/fuzz/seed_corpus.sh" "$fuzz_build/tests/fixtures" "$fuzz_build/seeds"
  mkdir -p "$fuzz_build/artifacts"
  for target in "$fuzz_build"/fuzz/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    log="$fuzz_build/$name.log"
    mkdir -p "$fuzz_build/corpus/$name"
    echo "fuzz: $name for ${seconds}s"
    if ! "$target" "$fuzz_build/corpus/$name" "$fuzz_build/seeds/$name" \
        -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -malloc_limit_mb=640 \
        -print_final_stats=1 -artifact_prefix="$fuzz_build/artifacts/$name-" >"$log" 2>&1; then
      tail -n 60 "$log"
      echo "fuzz: $name failed; see $log and $fuzz_build/artifacts/" >&2
      return 1
    fi
    grep -E "^stat::number_of_executed_units|^Done" "$log" || true
  done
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
    sanitizer_tests
    fuzz_targets "${S3D_FUZZ_SECONDS:-20}"
    ;;
  bench)
    install_missing
    # A Release tree of its own, so the test tree keeps its build type.
    build_tree "$bench_build" -DCMAKE_BUILD_TYPE=Release
    bench=("$bench_build/bench/s3d_bench" --report "$root/docs/performance.md" "${@:2}")
    # The window's start-up is measured on a display: a private Xvfb if none.
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
      xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" "${bench[@]}"
    else
      "${bench[@]}"
    fi
    ;;
  deps)
    install_missing
    ;;
  fuzz)
    install_missing
    fuzz_targets "${2:-60}"
    ;;
  *)
    echo "usage: tools/dev.sh run|test|bench|deps|fuzz [seconds]" >&2
    exit 2
    ;;
esac
