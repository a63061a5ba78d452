"""Stereo fixtures for s3dpair's tests, made with Pillow from two views of
known content: smooth gradients that any filtering resampler keeps, with a
blue level that tells the views apart (left 60, right 190) and a red ramp
running one way in the left view and the other way in the right, so a
view taken from the wrong place, the wrong half or in the wrong order
shows in every column.

    pair_fixtures.py --mpo-seeds FOLDER    writes MPO seeds for the fuzz target
"""

import argparse
import io
import os
import struct
import zlib

from PIL import Image

LEFT_BLUE, RIGHT_BLUE = 60, 190


def ramp(t):
    return 40 + 160 * t


def view(width, height, right):
    """The left or right view: red ramps across (up for the left view,
    down for the right), green ramps down, blue says which view."""
    picture = Image.new("RGB", (width, height))
    pixels = picture.load()
    for y in range(height):
        g = int(round(ramp(y / max(1, height - 1))))
        for x in range(width):
            t = x / max(1, width - 1)
            r = int(round(ramp(1 - t if right else t)))
            pixels[x, y] = (r, g, RIGHT_BLUE if right else LEFT_BLUE)
    return picture


def expected(which, fx, fy):
    """A view's colour at fractions (0..1) of its width and height."""
    r = ramp(1 - fx if which == "right" else fx)
    return (r, ramp(fy), RIGHT_BLUE if which == "right" else LEFT_BLUE)


def side_by_side(first, second, half=False):
    w, h = first.size
    if half:
        first, second = first.resize((w // 2, h), Image.LANCZOS), second.resize((w // 2, h), Image.LANCZOS)
        w //= 2
    whole = Image.new("RGB", (2 * w, h))
    whole.paste(first, (0, 0))
    whole.paste(second, (w, 0))
    return whole


def top_and_bottom(first, second, half=False):
    w, h = first.size
    if half:
        first, second = first.resize((w, h // 2), Image.LANCZOS), second.resize((w, h // 2), Image.LANCZOS)
        h //= 2
    whole = Image.new("RGB", (w, 2 * h))
    whole.paste(first, (0, 0))
    whole.paste(second, (0, h))
    return whole


def save_mpo(path, views):
    """Pillow's own MPO writer: two views (Pillow 9.4 writes a broken index
    for more)."""
    views[0].save(path, "MPO", save_all=True, append_images=list(views[1:]), quality=95)


def write_mpo(path, views):
    """An MPO of any number of views put together here: each view a JPEG
    from Pillow, the first given an APP2 "MPF" segment (little-endian MP
    header, index IFD with version, count and entries) right after its
    start-of-image marker, the others following it."""
    jpegs = []
    for v in views:
        buffer = io.BytesIO()
        v.save(buffer, "JPEG", quality=95)
        jpegs.append(buffer.getvalue())
    n = len(jpegs)
    header_at = 2 + 2 + 2 + 4  # SOI, APP2 marker, its length, "MPF\0"
    entries_at = 8 + 2 + 3 * 12 + 4
    segment_length = 2 + 4 + entries_at + 16 * n
    first_size = len(jpegs[0]) + 2 + segment_length
    sizes, starts = [first_size] + [len(j) for j in jpegs[1:]], [0]
    for size in sizes[:-1]:
        starts.append(starts[-1] + size)
    index = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", 3)
    index += struct.pack("<HHI4s", 0xB000, 7, 4, b"0100")
    index += struct.pack("<HHII", 0xB001, 4, 1, n)
    index += struct.pack("<HHII", 0xB002, 7, 16 * n, entries_at) + struct.pack("<I", 0)
    for i in range(n):
        attribute = 0x030000 if i == 0 else 0x020002
        index += struct.pack("<IIIHH", attribute, sizes[i], 0 if i == 0 else starts[i] - header_at, 0, 0)
    segment = b"\xff\xe2" + struct.pack(">H", segment_length) + b"MPF\0" + index
    with open(path, "wb") as f:
        f.write(jpegs[0][:2] + segment + jpegs[0][2:] + b"".join(jpegs[1:]))


def mp_entries(data):
    """Where the MP index's entries are in an MPO's bytes: (header start,
    byte order, offset of the NumberOfImages value, offset of the first
    entry), for patching hostile copies."""
    at = data.index(b"MPF\0") + 4
    order = "<" if data[at:at + 2] == b"II" else ">"
    ifd = at + struct.unpack(order + "I", data[at + 4:at + 8])[0]
    count = struct.unpack(order + "H", data[ifd:ifd + 2])[0]
    number_at = entries_at = None
    for i in range(count):
        tag_at = ifd + 2 + 12 * i
        tag = struct.unpack(order + "H", data[tag_at:tag_at + 2])[0]
        if tag == 0xB001:
            number_at = tag_at + 8
        if tag == 0xB002:
            entries_at = at + struct.unpack(order + "I", data[tag_at + 8:tag_at + 12])[0]
    return at, order, number_at, entries_at


def patched(data, edits):
    """The MPO's bytes with MP index fields changed: edits maps
    ("count" | (entry, "size" | "offset")) to a new value."""
    data = bytearray(data)
    _, order, number_at, entries_at = mp_entries(bytes(data))
    for field, value in edits.items():
        if field == "count":
            at = number_at
        else:
            entry, name = field
            at = entries_at + 16 * entry + (4 if name == "size" else 8)
        data[at:at + 4] = struct.pack(order + "I", value)
    return bytes(data)


def huge_png(path, width, height):
    """A PNG whose header claims width x height: refused before any pixel
    is read when over the size limit."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(b"\0" * 16)) + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mpo-seeds", required=True)
    args = parser.parse_args()
    os.makedirs(args.mpo_seeds, exist_ok=True)
    left, right = view(48, 36, False), view(48, 36, True)
    save_mpo(os.path.join(args.mpo_seeds, "pair.mpo"), [left, right])
    write_mpo(os.path.join(args.mpo_seeds, "three.mpo"), [left, right, left])
    left.save(os.path.join(args.mpo_seeds, "plain.jpg"), quality=90)


if __name__ == "__main__":
    main()
