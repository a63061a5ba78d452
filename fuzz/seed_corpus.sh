#!/usr/bin/env bash
# Seeds the fuzz corpora from our own generated fixtures:
#   fuzz/seed_corpus.sh FIXTURE_DIR OUT_DIR
# makes OUT_DIR/<target>/ for each fuzz target. Settings seeds are small
# sys.ini texts written here: the endings, signs and overflows it must read.
# MP index seeds are MPO files made with Pillow (Debian's Python, which has
# it) and the plain JPEG fixtures.
set -euo pipefail
fixtures=$1
out=$2
mkdir -p "$out/load_sprite_fuzz" "$out/decode_bmp_fuzz" "$out/read_settings_fuzz" "$out/mp_index_fuzz"
cp "$fixtures"/*.bmp "$fixtures"/*.png "$fixtures"/*.jpg "$fixtures"/*.tif "$out/load_sprite_fuzz/"
cp "$fixtures"/*.bmp "$out/decode_bmp_fuzz/"
n=0
for text in '0\r\n0\r\n' '5\r\n-7\r\n' '  -12\n\t+3' '5\r7' '5\n\r7' '2147483648\r\n-2147483649\r\n' \
            '12abc\r\n0x10\r\n' '+-3\r\n- 4\r\n' '5\0007\r\n'; do
  printf "$text" >"$out/read_settings_fuzz/seed-$n"
  n=$((n + 1))
done
"/usr/bin/python3" "$(dirname "$0")/../tests/pair/pair_fixtures.py" --mpo-seeds "$out/mp_index_fuzz"
cp "$fixtures"/*.jpg "$out/mp_index_fuzz/"
