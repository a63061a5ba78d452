#!/usr/bin/env bash
# One entry for every developer task on a fresh Debian 12 machine:
#   tools/dev.sh run    install what is missing, build build-run/, start s3dtool on TESTGFX
#   tools/dev.sh test   install what is missing, build (the Windows programs
#                       and the ARM64 rasteriser test too), check the package
#                       lists, run every test, then again under the
#                       sanitizers, then each fuzz target briefly, then the
#                       Windows tests under Wine and the ARM64 one under qemu
#   tools/dev.sh check [CTEST ARGS]  the quick loop: build build/ without the
#                       benchmarks and run its fast tests (every ctest label
#                       but robustness, e2e, browser, package, bench and
#                       wine); no installs, no other trees
#   tools/dev.sh check --all [CTEST ARGS]  build build/ whole and run all its
#                       tests, then build the Windows tree and run its wine
#                       tests; no installs
#   tools/dev.sh bench  install what is missing, build in Release, run the
#                       benchmarks and write docs/performance.md
#   tools/dev.sh fuzz [SECONDS]  run each fuzz target that long (default 60)
#   tools/dev.sh deps [COMMAND]  install what COMMAND needs (default: test),
#                       nothing more
#   tools/dev.sh packages [COMMAND]  print what COMMAND installs (default: test)
#   tools/dev.sh check-packages  show that the lists below hold every package
#                       the last build and its tests used
#   tools/dev.sh windows  install what is missing, cross-build s3dtool.exe,
#                       s3dframes.exe, s3dpair.exe and the tests for Windows, run the
#                       tests under Wine, pack dist/s3dtool-windows-x86_64.zip
#   tools/dev.sh package  build dist/s3dtool_VERSION_ARCH.deb from a Release tree
#   tools/dev.sh fresh-package  install that package in a throwaway Debian 12
#                       root, start it from its desktop entry under xvfb-run
#                       and save sys.ini from its menu; lintian on it
#   tools/dev.sh fresh-check  run `test` and `run` in a throwaway Debian 12
#                       root made from nothing but Debian's packages
#   tools/dev.sh arm64  install the ARM64 cross compiler and qemu, cross-build the
#                       rasteriser alone with its batch test and run it under qemu-aarch64
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${S3D_BUILD_DIR:-$root/build}
jobs=$(nproc)

# The Debian packages, the only ones the project installs (always with
# --no-install-recommends, so a package needed only through a Recommends
# must be listed). One list per purpose; command_lists says which lists a
# command installs. tools/dev.sh check-packages proves the run and test
# lists complete against what the build and the tests used.
packages_run=(build-essential cmake ninja-build pkg-config
  libpng-dev libjpeg-dev libtiff-dev zlib1g-dev
  qt6-base-dev libqt6opengl6-dev libgl-dev libegl-dev libxcb1-dev
  libxcursor1  # Qt's X11 plugin loads it for the cursor theme when present
  qt6-wayland  # Qt's Wayland platform, used on a Wayland session
  libwayland-dev libwayland-bin wayland-protocols  # the presentation-time protocol's client code
  qt6-base-private-dev  # the native buffer scale of a window (Qt's platform window)
  libcli11-dev  # command lines (header-only, so the Windows build takes it too)
  libstb-dev)  # resampling stereo views (header-only, as above)
packages_test=(libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool openbox x11-utils imagemagick python3 clang libclang-rt-14-dev
  chromium  # opens the HTML flip report in the browser test
  llvm lld  # CMake's clang set-up takes llvm-ar and ld.lld when they are there
  lintian desktop-file-utils  # the Debian package's checks
  weston xwayland  # the Wayland end-to-end tests: a headless compositor, and X11 through it
  python3-pil)  # writes the stereo photo fixtures (MPO) the way cameras do
# The Windows build (tools/dev.sh windows, and part of test): mingw-w64
# cross compilers with POSIX threads, zlib for them, what fetches, unpacks
# and builds Debian's decoder sources, Wine to run the tests, zip for the
# package.
packages_windows=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev nasm zip wine wine64)
packages_fresh_check=(mmdebstrap debian-archive-keyring git)
# The Debian package (tools/dev.sh package): its dependencies come from
# dpkg-shlibdeps.
packages_package=(dpkg-dev)
packages_fresh_package=(xvfb xdotool x11-utils imagemagick lintian)
packages_arm64=(cmake ninja-build libgtest-dev g++-aarch64-linux-gnu qemu-user)
# `test` builds and runs the ARM64 test too, so its lists hold arm64's.

# Programs started by this script or by other programs rather than by the
# test scripts (those are found in the scripts themselves): the Windows
# part's too, which the Wine harness finds by name (tests/win32/wine.py).
programs_test=(python3 xvfb-run xauth clang clang++ dpkg-buildflags dpkg-shlibdeps dpkg-deb
  apt-get dpkg-source nasm x86_64-w64-mingw32-strip zip
  aarch64-linux-gnu-gcc aarch64-linux-gnu-g++ qemu-aarch64
  wine /usr/lib/wine/wine64 /usr/lib/wine/wineserver64
  Xwayland)  # started by weston in the Wayland end-to-end tests

command_lists() {
  case $1 in
    run) echo run ;;
    test|check-packages) echo run test windows arm64 ;;
    windows) echo run test windows ;;
    bench|fuzz) echo run test ;;
    fresh-check) echo fresh_check ;;
    fresh-package) echo run package fresh_check fresh_package ;;
    package) echo run package ;;
    arm64) echo arm64 ;;
    *) echo "tools/dev.sh: no package list for '$1'" >&2; return 2 ;;
  esac
}

# The packages of one command, one a line.
packages_of() {
  local lists list
  lists=$(command_lists "$1") || return
  for list in $lists; do
    local -n names="packages_$list"
    printf '%s\n' "${names[@]}"
  done
}

install_missing() {
  local missing=() p wanted
  wanted=$(packages_of "$1") || exit 2
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The version, written once: in CMakeLists.txt's project().
project_version() {
  sed -n 's/^project(s3dtool VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt"
}

build_tree() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# The benchmarks are not part of a tree's default build (the quick loop
# does without them): built by name where they are wanted.
build_bench() {
  cmake --build "$1" -j "$jobs" --target s3d_bench
}

sanitize_build=${S3D_SANITIZE_BUILD_DIR:-$root/build-sanitize}
bench_build=${S3D_BENCH_BUILD_DIR:-$root/build-release}
run_build=${S3D_RUN_BUILD_DIR:-$root/build-run}
fuzz_build=${S3D_FUZZ_BUILD_DIR:-$root/build-fuzz}
arm64_build=${S3D_ARM64_BUILD_DIR:-$root/build-arm64}
windows_build=${S3D_WINDOWS_BUILD_DIR:-$root/build-windows}
windows_fixtures_build=${S3D_WINDOWS_FIXTURES_BUILD_DIR:-$root/build-windows-fixtures}
windows_zip=$root/dist/s3dtool-windows-x86_64.zip
package_build=${S3D_PACKAGE_BUILD_DIR:-$root/build-package}

# The whole test suite again under AddressSanitizer (with leak checks) and
# UndefinedBehaviorSanitizer, in its own tree without Qt and benchmarks. Any
# single allocation over 640 MiB is an error: nothing may ask for more than
# the largest picture file (512 MiB) at once.
sanitize_tree() {
  build_tree "$sanitize_build" -DS3D_SANITIZE=ON -DS3D_WITH_QT=OFF -DS3D_WITH_BENCH=OFF
}

sanitizer_tests() {
  sanitize_tree
  (cd "$sanitize_build" &&
    ASAN_OPTIONS=detect_leaks=1:max_allocation_size_mb=640:allocator_may_return_null=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest -j "$jobs" --output-on-failure)
}

# The libFuzzer targets, built with clang in their own tree, each run for
# $1 seconds on its corpus (kept in the tree between runs, seeded from our
# own fixtures). A finding stops with the log; the input is in artifacts/.
fuzz_tree() {
  CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja \
    -DS3D_FUZZ=ON -DS3D_WITH_QT=OFF -DS3D_WITH_BENCH=OFF >/dev/null
  cmake --build "$fuzz_build" -j "$jobs" --target fuzz_targets
}

fuzz_targets() {
  local seconds=$1 target name log
  fuzz_tree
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

# The program's own build, in a tree of its own (so `run` and `check` do
# not reconfigure each other's): without the tests and benchmarks, so that
# building and running need only the run list.
run_tree() {
  build_tree "$run_build" -DS3D_WITH_TESTS=OFF -DS3D_WITH_BENCH=OFF
}

# build/ with what its tests need but the benchmarks: `check` stops here.
check_tree() {
  build_tree "$build" -DS3D_WITH_TESTS=ON -DS3D_WITH_BENCH=ON -DS3D_WERROR=ON
}

# build/ with everything its tests need; `check --all` and `test` share it.
test_tree() {
  check_tree
  build_bench "$build"
}

# The tests `check` leaves to `check --all`: ctest labels of the slow ones.
slow_labels='^(robustness|e2e|browser|package|bench|wine)$'

# Every tree the test command builds, before any test runs: the package
# check below sees all of them.
test_trees() {
  test_tree
  sanitize_tree
  fuzz_tree
  windows_tree
  arm64_tree
}

# Fails naming each package the built trees, the programs and the tests
# used that a new machine would not get from the lists.
check_packages() {
  local trees=() t
  for t in "$build" "$sanitize_build" "$fuzz_build" "$windows_build" "$windows_fixtures_build" \
    "$arm64_build"; do
    trees+=(--tree "$t")
  done
  python3 "$root/tools/check_packages.py" --source "$root" "${trees[@]}" \
    --list run="$(packages_of run | tr '\n' ' ')" \
    --list test="$(packages_of test | tr '\n' ' ')" \
    --programs test="${programs_test[*]}" --record-window
}

# Proof that the two commands work on a new machine: a throwaway Debian 12
# root made by mmdebstrap from Debian's packages alone (apt and git, nothing
# installed by hand), this branch's last commit cloned into it, then there:
# `run` with no display (builds with the run list alone and must say there
# is no display), `test`, and `run` under xvfb-run until its window shows
# the picture.
fresh_check() {
  local fresh=${S3D_FRESH_DIR:-$root/build-fresh} mirror=http://deb.debian.org/debian
  local rootfs=$fresh/root started=$SECONDS
  # The host's sources, updates and security included, as a new machine has.
  [ -f /etc/apt/sources.list.d/debian.sources ] && mirror=/etc/apt/sources.list.d/debian.sources
  rm -rf "$fresh"
  mkdir -p "$fresh"
  mmdebstrap --variant=apt --include=git bookworm "$rootfs" "$mirror"
  git clone --quiet "$root" "$rootfs/root/s3dtool"
  cp /etc/resolv.conf "$rootfs/etc/resolv.conf"
  # Its own mount namespace: the mounts vanish with it whatever happens.
  unshare --mount --propagation private bash -c '
    set -e
    r=$1
    mount -t proc proc "$r/proc"
    mount --rbind /dev "$r/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$r/dev/shm"
    mount --rbind /sys "$r/sys"
    chroot "$r" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash /root/s3dtool/tools/fresh_check_steps.sh' \
    _ "$rootfs"
  echo "fresh-check: passed in $((SECONDS - started)) s; the window: $rootfs/root/fresh-window.png"
}

# Proof that the package installs and starts on a new machine: a throwaway
# Debian 12 root (apt only) installs dist/s3dtool_*.deb with apt-get, which
# must pull every dependency from Debian; every library of the programs and
# of Qt's platform plugins must then resolve. The desktop entry's Exec line
# runs there as a new user from the home folder, on a private X server of
# this machine (its socket bound into the root, so no X package is installed
# there to hide a missing dependency): it must show the demonstration picture,
# and Save System Status, chosen from the menu, must write sys.ini in the
# user's own folder. lintian checks the package.
fresh_package() {
  local fresh=${S3D_FRESH_PACKAGE_DIR:-$root/build-fresh-package} mirror=http://deb.debian.org/debian
  local rootfs=$fresh/root started=$SECONDS deb xvfb display inside window geometry x y title try
  deb=$(debian_package | tail -n 1)
  lintian --fail-on error "$deb"
  [ -f /etc/apt/sources.list.d/debian.sources ] && mirror=/etc/apt/sources.list.d/debian.sources
  rm -rf "$fresh"
  mkdir -p "$fresh"
  mmdebstrap --variant=apt bookworm "$rootfs" "$mirror"
  cp "$deb" "$rootfs/root/"
  cp /etc/resolv.conf "$rootfs/etc/resolv.conf"
  cat >"$rootfs/root/fresh-package-steps.sh" <<'STEPS'
set -euo pipefail
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /root/s3dtool_*.deb
missing=$(ldd /usr/bin/s3dtool /usr/bin/s3dframes /usr/lib/*/qt6/plugins/platforms/libq{xcb,wayland-generic}.so |
  grep "not found" || true)
[ -z "$missing" ] || { echo "fresh-package: libraries missing: $missing" >&2; exit 1; }
useradd -m tester
command=$(sed -n 's/^Exec=//p' /usr/share/applications/s3dtool.desktop | sed 's/ %[fFuU]//')
echo "fresh-package: starting the menu entry's $command in /home/tester"
cd /home/tester
runuser -u tester -- env -i HOME=/home/tester DISPLAY="$DISPLAY" PATH=/usr/bin:/bin LANG=C.UTF-8   $command >/root/menu-start.log 2>&1 & app=$!
settings=/home/tester/.local/share/s3dtool/sys.ini
for try in $(seq 600); do
  [ -f "$settings" ] && break
  kill -0 "$app" 2>/dev/null || { cat /root/menu-start.log; echo "fresh-package: s3dtool ended" >&2; exit 1; }
  sleep 1
done
kill "$app"; wait "$app" || true
[ -f "$settings" ] || { echo "fresh-package: no $settings" >&2; exit 1; }
echo "fresh-package: saved $settings: $(tr -d '\r' <"$settings" | tr '\n' ' ')"
ls -l /home/tester/.local/share/s3dtool/
STEPS
  # A private X server here; its socket goes into the root.
  Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp 8>"$fresh/display" & xvfb=$!
  for try in $(seq 100); do [ -s "$fresh/display" ] && break; sleep 0.1; done
  display=:$(head -n 1 "$fresh/display")
  unshare --mount --propagation private bash -c '
    set -e
    r=$1
    mount -t proc proc "$r/proc"
    mount --rbind /dev "$r/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$r/dev/shm"
    mount --rbind /sys "$r/sys"
    mkdir -p "$r/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$r/tmp/.X11-unix"
    chroot "$r" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb DISPLAY="$2" \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash /root/fresh-package-steps.sh' \
    _ "$rootfs" "$display" & inside=$!
  # Installing takes a while; then the window is titled after the picture.
  window=
  for try in $(seq 600); do
    window=$(DISPLAY=$display xdotool search --onlyvisible --name "^S3D - " 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$inside" 2>/dev/null || break
    sleep 2
  done
  if [ -z "$window" ]; then
    kill "$inside" 2>/dev/null || true; wait "$inside" || true
    kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
    echo "fresh-package: no window" >&2; return 1
  fi
  title=$(DISPLAY=$display xdotool getwindowname "$window")
  echo "fresh-package: window $title"
  case $title in *XXXDEMO*) ;; *) kill "$inside" "$xvfb"; echo "fresh-package: not the demonstration picture" >&2; return 1 ;; esac
  geometry=$(DISPLAY=$display xdotool getwindowgeometry --shell "$window")
  x=$(echo "$geometry" | sed -n 's/^X=//p'); y=$(echo "$geometry" | sed -n 's/^Y=//p')
  for try in $(seq 30); do
    DISPLAY=$display import -window root "$fresh/window.png"
    [ "$(convert "$fresh/window.png" -format "%[max]" info:)" != 0 ] && break
    [ "$try" = 30 ] && { kill "$inside" "$xvfb"; echo "fresh-package: the window stayed black" >&2; return 1; }
    sleep 2
  done
  # Project (the first menu title) > Save System Status (its second item).
  # The keys go once the drop-down menu shows: one more visible window of
  # the program's.
  local shown before
  shown() { DISPLAY=$display xdotool search --onlyvisible --class s3dtool 2>/dev/null | wc -l; }
  before=$(shown)
  DISPLAY=$display xdotool mousemove --sync $((x + 20)) $((y + 10)) click 1
  for try in $(seq 200); do
    [ "$(shown)" -gt "$before" ] && break
    [ "$try" = 200 ] && { kill "$inside" "$xvfb"; echo "fresh-package: the Project menu did not open" >&2; return 1; }
    sleep 0.1
  done
  DISPLAY=$display xdotool key --delay 200 Down Down Return
  local status=0
  wait "$inside" || status=$?
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
  [ "$status" = 0 ] || { echo "fresh-package: failed in the root" >&2; return 1; }
  echo "fresh-package: passed in $((SECONDS - started)) s; the window: $fresh/window.png"
}

# The Windows programs, cross-built with mingw-w64 against the decoders
# built from Debian's sources (cached outside the tree). Their tests read
# the picture fixtures made on the host, in a small tree of their own so that
# build/ keeps the options it was configured with.
windows_tree() {
  local deps
  deps=$(bash "$root/tools/windows/build_deps.sh" | tail -n 1)
  cmake -S "$root" -B "$windows_fixtures_build" -G Ninja -DS3D_WITH_QT=OFF -DS3D_WITH_BENCH=OFF >/dev/null
  cmake --build "$windows_fixtures_build" -j "$jobs" --target fixtures
  build_tree "$windows_build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DS3D_WIN_DEPS="$deps" -DS3D_HOST_FIXTURE_DIR="$windows_fixtures_build/tests/fixtures" -DS3D_WERROR=ON
  # What the oldest Windows would refuse to load is told right after the
  # build, not only when the zip is packed after every test has run.
  python3 "$root/tests/win32/check_exe.py" "$windows_build/s3dtool.exe"
}

# What a user unzips and double-clicks: one folder s3dtool-VERSION holding
# s3dtool.exe, s3dframes.exe and s3dpair.exe (without debug information), TESTGFX/ and
# README.txt, so "Extract here" makes one folder.
windows_package() {
  local stage folder version
  version=$(project_version)
  stage=$(mktemp -d)
  folder=$stage/s3dtool-$version
  mkdir "$folder"
  x86_64-w64-mingw32-strip -o "$folder/s3dtool.exe" "$windows_build/s3dtool.exe"
  x86_64-w64-mingw32-strip -o "$folder/s3dframes.exe" "$windows_build/s3dframes.exe"
  x86_64-w64-mingw32-strip -o "$folder/s3dpair.exe" "$windows_build/s3dpair.exe"
  # What users get: a 64-bit GUI program with its manifest, system DLLs
  # only; both programs with their icon and version.
  python3 "$root/tests/win32/check_exe.py" --version "$version" "$folder/s3dtool.exe"
  python3 "$root/tests/win32/check_exe.py" --version "$version" --resources-only "$folder/s3dframes.exe"
  python3 "$root/tests/win32/check_exe.py" --version "$version" --resources-only "$folder/s3dpair.exe"
  cp -r "$root/TESTGFX" "$folder/TESTGFX"
  sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "$root/packaging/windows/README.txt" >"$folder/README.txt"
  mkdir -p "$(dirname "$windows_zip")"
  rm -f "$windows_zip"
  (cd "$stage" && zip -qr "$windows_zip" "s3dtool-$version")
  rm -rf "$stage"
}

# The Debian package dist/s3dtool_VERSION_ARCH.deb, from a Release tree
# built with Debian's hardening flags and staged with `cmake --install`. Its
# dependencies: what dpkg-shlibdeps finds the programs linked with, plus the
# Qt platform plugins s3dtool loads at run time, which no linker sees (X11's
# comes with libqt6gui6, Wayland's with qt6-wayland).
debian_package() {
  local version arch stage pkg deb shlibs changed flags
  version=$(project_version)
  arch=$(dpkg --print-architecture)
  deb=$root/dist/s3dtool_${version}_${arch}.deb
  flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
  build_tree "$package_build" -DCMAKE_BUILD_TYPE=Release -DS3D_WITH_TESTS=OFF -DS3D_WITH_BENCH=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" \
    -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)"
  # Staged where dpkg-shlibdeps looks for a package's files: in the
  # package's folder under a source tree's debian/.
  stage=$(mktemp -d)
  pkg=$stage/src/debian/s3dtool
  DESTDIR=$pkg cmake --install "$package_build" --strip >/dev/null
  gzip -9n "$pkg"/usr/share/man/man1/*.1
  install -d "$pkg/usr/share/doc/s3dtool"
  install -m 644 "$root/packaging/debian/copyright" "$pkg/usr/share/doc/s3dtool/copyright"
  # The changelog's date is the last commit's, so the same commit makes the
  # same package.
  changed=$(git -C "$root" log -1 --format=%aD 2>/dev/null || date -R)
  sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$changed/" "$root/packaging/debian/changelog.in" |
    gzip -9n >"$pkg/usr/share/doc/s3dtool/changelog.gz"
  # dpkg-shlibdeps reads the package's name from the source tree's control
  # file and finds the package's root by its DEBIAN folder.
  mkdir "$pkg/DEBIAN"
  printf 'Source: s3dtool\n\nPackage: s3dtool\nArchitecture: any\n' >"$stage/src/debian/control"
  shlibs=$(cd "$stage/src" && dpkg-shlibdeps -O -edebian/s3dtool/usr/bin/s3dtool -edebian/s3dtool/usr/bin/s3dframes \
    -edebian/s3dtool/usr/bin/s3dpair |
    sed -n 's/^shlibs:Depends=//p')
  [ -n "$shlibs" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; return 1; }
  find "$pkg" -type d -exec chmod 755 {} +
  find "$pkg" -type f -exec chmod 644 {} +
  chmod 755 "$pkg"/usr/bin/* "$pkg"/usr/libexec/s3dtool/*
  cat >"$pkg/DEBIAN/control" <<CONTROL
Package: s3dtool
Version: $version
Architecture: $arch
Maintainer: The s3dtool developers <s3dtool@packages.invalid>
Installed-Size: $(du -sk "$pkg" | cut -f1)
Depends: $shlibs, qt6-wayland
Section: graphics
Priority: optional
Description: test stereoscopic picture output flip by flip
 s3dtool shows a picture and, once an effect is chosen from its menu,
 alternates flip after flip between a half-frame drawn from the picture's
 even pixel columns and one drawn from its odd columns, shifted by pixel
 shifts the numeric keypad moves, for testing 3D displays and shutter
 glasses. With --flip-report it reports late flips and eye swaps.
 .
 s3dframes renders the same frames into PNG files without a display.
 s3dpair makes the column-interleaved picture s3dtool shows from a stereo
 photo (MPO, JPS, side-by-side or top-and-bottom, or two pictures).
CONTROL
  (cd "$pkg" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$pkg/DEBIAN/md5sums"
  chmod 644 "$pkg/DEBIAN/control" "$pkg/DEBIAN/md5sums"
  mkdir -p "$root/dist"
  rm -f "$deb"
  dpkg-deb --root-owner-group -Zxz --build "$pkg" "$deb" >/dev/null
  rm -rf "$stage"
  echo "$deb"
}

# The package's contents, its desktop entry and launcher, and lintian.
package_checks() {
  python3 "$root/tests/package/check_deb.py" "$root/dist/s3dtool_$(project_version)_$(dpkg --print-architecture).deb" \
    --version "$(project_version)"
}

# The tests that run under Wine, ctest label wine of the Windows tree: the
# core's and the window system's test programs, s3dpair.exe on the
# fixtures and checks of Linux (s3dframes.exe showing its result), and
# s3dtool.exe end to end. One at a time: each makes a Wine prefix and an X
# server of its own.
windows_tests() {
  (cd "$windows_build" && ctest --output-on-failure -L wine "$@")
}

# Whether the Windows tree can be built and its tests run here (check --all
# installs nothing).
windows_tools_present() {
  command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null
}

# The rasteriser alone and its batch test cross-built for ARM64 (its own
# project, tools/arm64/), then run under qemu-aarch64.
arm64_tree() {
  cmake -S "$root/tools/arm64" -B "$arm64_build" -G Ninja -DCMAKE_SYSTEM_NAME=Linux \
    -DCMAKE_SYSTEM_PROCESSOR=aarch64 -DCMAKE_C_COMPILER=aarch64-linux-gnu-gcc \
    -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++ -DS3D_WERROR=ON >/dev/null
  cmake --build "$arm64_build" -j "$jobs"
}

arm64_tests() {
  qemu-aarch64 "$arm64_build/raster_batches_test" --gtest_brief=1
}

case "${1:-}" in
  run)
    install_missing run
    run_tree
    cd "$root"  # s3dtool reads TESTGFX/ and sys.ini from its current directory
    exec "$run_build/s3dtool"
    ;;
  test)
    install_missing test
    test_trees
    check_packages
    (cd "$build" && ctest -j "$jobs" --output-on-failure)
    sanitizer_tests
    fuzz_targets "${S3D_FUZZ_SECONDS:-20}"
    windows_tests
    windows_package
    debian_package
    package_checks
    arm64_tests
    ;;
  package)
    install_missing package
    debian_package
    ;;
  check)
    if [ "${2:-}" = --all ]; then
      test_tree
      status=0
      (cd "$build" && ctest -j "$jobs" --output-on-failure "${@:3}") || status=$?
      if windows_tools_present; then
        windows_tree
        windows_tests "${@:3}" || status=$?
      else
        echo "check --all: the wine tests were not run: the mingw-w64 compilers or Wine are missing" \
          "(tools/dev.sh deps windows installs them)" >&2
        status=1
      fi
      exit "$status"
    fi
    check_tree
    cd "$build" && exec ctest -j "$jobs" --output-on-failure -LE "$slow_labels" "${@:2}"
    ;;
  bench)
    install_missing bench
    # A Release tree of its own, so the test tree keeps its build type.
    build_tree "$bench_build" -DCMAKE_BUILD_TYPE=Release
    build_bench "$bench_build"
    bench=("$bench_build/bench/s3d_bench" --report "$root/docs/performance.md" "${@:2}")
    # The window's start-up is measured on a display: a private Xvfb if none.
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
      xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" "${bench[@]}"
    else
      "${bench[@]}"
    fi
    ;;
  deps)
    install_missing "${2:-test}"
    ;;
  fuzz)
    install_missing fuzz
    fuzz_targets "${2:-60}"
    ;;
  check-packages)
    check_packages
    ;;
  packages)
    packages_of "${2:-test}"
    ;;
  windows)
    install_missing windows
    windows_tree
    windows_tests
    windows_package
    echo "Windows program: $windows_build/s3dtool.exe (and s3dframes.exe, s3dpair.exe, tests/win32/*.exe)"
    echo "Package: $windows_zip"
    ;;
  fresh-check)
    install_missing fresh-check
    fresh_check
    ;;
  fresh-package)
    install_missing fresh-package
    fresh_package
    ;;
  arm64)
    install_missing arm64
    arm64_tree
    arm64_tests
    ;;
  *)
    echo "usage: tools/dev.sh run|test|check [CTEST ARGS]|bench|fuzz [SECONDS]|deps [COMMAND]|packages [COMMAND]|check-packages|windows|package|fresh-package|fresh-check|arm64" >&2
    exit 2
    ;;
esac
