#!/usr/bin/env bash
# Builds the picture decoders for 64-bit Windows: libpng, libjpeg-turbo and
# libtiff from Debian 12's own source packages (with Debian's patches), as
# static libraries, with the mingw-w64 toolchain; zlib is the one of
# libz-mingw-w64-dev. The result is cached outside the work tree, in a
# folder named after the source versions, the zlib and compiler versions and
# this script, so later builds (also from a fresh clone) reuse it.
#
#   tools/windows/build_deps.sh      prints the prefix (include/, lib/) last
#
# S3D_WIN_DEPS_CACHE moves the cache (default
# ${XDG_CACHE_HOME:-$HOME/.cache}/s3dtool/win-deps). The system's apt set-up
# is not touched: the source entries live in a private list under the cache.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cache=${S3D_WIN_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/s3dtool/win-deps}
triple=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
sources=(libpng1.6 libjpeg-turbo tiff)

say() { echo "build_deps: $*" >&2; }

# ---- a private apt set-up that only knows Debian 12's source packages ----
aptdir=$cache/apt
mkdir -p "$aptdir/sources.list.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
apt_opts=(-o "Dir::Etc::SourceList=/dev/null"
  -o "Dir::Etc::SourceParts=$aptdir/sources.list.d"
  -o "Dir::State::Lists=$aptdir/lists"
  -o "Dir::Cache=$aptdir/cache"
  -o "Dir::Etc::Preferences=/dev/null"
  -o "Dir::Etc::PreferencesParts=$aptdir/none"
  -o "APT::Sandbox::User=root"
  -o "Debug::NoLocking=1")

# The machine's configured Debian entries for bookworm, turned into source
# entries: deb822 stanzas and one-line entries alike.
derive_sources() {
  local out=$aptdir/sources.list.d/debian-src.sources
  python3 - "$out" /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list <<'PY'
import re, sys
out, inputs = sys.argv[1], sys.argv[2:]
stanzas = []
def bookworm(suites):
    return any(re.fullmatch(r"bookworm(-[a-z]+)?", s) for s in suites)
for path in inputs:
    try:
        text = open(path).read()
    except OSError:
        continue
    if path.endswith(".sources"):
        for block in re.split(r"\n\s*\n", text):
            fields, key = {}, None
            for line in block.splitlines():
                if line.startswith("#") or not line.strip():
                    continue
                if line[0] in " \t" and key:
                    fields[key] += "\n" + line
                    continue
                key, _, value = line.partition(":")
                fields[key.strip()] = value.strip()
            if "deb" not in fields.get("Types", "").split():
                continue
            if fields.get("Enabled", "yes").lower() == "no":
                continue
            if not bookworm(fields.get("Suites", "").split()):
                continue
            fields["Types"] = "deb-src"
            stanzas.append("\n".join(f"{k}: {v}" for k, v in fields.items()))
    else:
        for line in text.splitlines():
            m = re.match(r"\s*deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s+(.*)", line)
            if not m or not bookworm([m.group(3)]):
                continue
            opts = m.group(1) or ""
            signed = re.search(r"signed-by=(\S+?)\s*\]?$", opts.strip("[] "))
            s = f"Types: deb-src\nURIs: {m.group(2)}\nSuites: {m.group(3)}\nComponents: {m.group(4).strip()}"
            if signed:
                s += f"\nSigned-By: {signed.group(1).rstrip(']')}"
            stanzas.append(s)
if not stanzas:
    sys.exit("no Debian bookworm entry in the machine's apt sources")
open(out, "w").write("\n\n".join(stanzas) + "\n")
PY
}

derive_sources
# Unchanged lists cost only a look at their dates; without the network the
# lists of the last run are used.
if ! timeout 600 apt-get "${apt_opts[@]}" -qq update >&2; then
  ls "$aptdir/lists"/*Sources* >/dev/null 2>&1 || { say "cannot read Debian's source lists"; exit 1; }
  say "apt-get update failed; using the source lists of an earlier run"
fi

# The .dsc of each source package that apt-get source would fetch.
declare -A dsc
for s in "${sources[@]}"; do
  uri=$(cd "$aptdir" && apt-get "${apt_opts[@]}" source --only-source --print-uris -qq "$s/bookworm" |
        awk '{print $2}' | grep '\.dsc$' | head -n1) || true
  [ -n "$uri" ] || { say "no source package $s in bookworm"; exit 1; }
  dsc[$s]=$uri
done

zlib_version=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)
cc_version=$($triple-gcc-posix -dumpversion)
key=$( { for s in "${sources[@]}"; do echo "${dsc[$s]}"; done
         echo "zlib $zlib_version gcc $cc_version"
         cat "$0" "$toolchain"; } | sha256sum | cut -c1-16)
prefix=$cache/$key
if [ -f "$prefix/.complete" ]; then
  say "cached: ${dsc[*]}"
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "$cache/build-XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/prefix
mkdir -p "$stage"
say "building ${dsc[*]} into $prefix"

# Download and unpack with Debian's patches applied.
for s in "${sources[@]}"; do
  (cd "$work" && timeout 600 apt-get "${apt_opts[@]}" source --only-source --download-only -qq "$s/bookworm" >&2)
  (cd "$work" && dpkg-source --no-check -x "${dsc[$s]}" "src-$s" >/dev/null)
done

zlib_opts=(-DZLIB_INCLUDE_DIR=/usr/$triple/include -DZLIB_LIBRARY=/usr/$triple/lib/libz.a)
cmake_build() {
  local name=$1; shift
  cmake -S "$work/src-$name" -B "$work/build-$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DS3D_WIN_DEPS="$stage" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$work/configure-$name.log" 2>&1 ||
    { tail -n 40 "$work/configure-$name.log" >&2; exit 1; }
  cmake --build "$work/build-$name" -j "$jobs" --target install >"$work/build-$name.log" 2>&1 ||
    { tail -n 40 "$work/build-$name.log" >&2; exit 1; }
}

cmake_build libpng1.6 "${zlib_opts[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
cmake_build libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
  -DWITH_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm -DCMAKE_INSTALL_DEFAULT_LIBDIR=lib
cmake_build tiff "${zlib_opts[@]}" -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF \
  -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF -Djpeg=ON -Dzlib=ON -Dold-jpeg=OFF \
  -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF -Dpixarlog=OFF \
  -DJPEG_INCLUDE_DIR="$stage/include" -DJPEG_LIBRARY="$stage/lib/libjpeg.a"

for s in "${sources[@]}"; do basename "${dsc[$s]}"; done >"$stage/SOURCES"
echo "libz-mingw-w64-dev $zlib_version" >>"$stage/SOURCES"
touch "$stage/.complete"
rm -rf "$prefix"
mv "$stage" "$prefix"
echo "$prefix"
