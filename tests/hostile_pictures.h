// Builders for hostile picture files, typed byte by byte (zlib only packs
// the PNG data): headers that lie about sizes, offsets and counts, streams
// that never end, and data that expands far beyond its file.
#pragma once
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/pattern.h"

namespace hostile {

using Bytes = std::vector<std::uint8_t>;
using fixture::byte;

inline void putBig16(Bytes& out, std::uint32_t v) { out.insert(out.end(), {byte(v >> 8), byte(v)}); }
inline void putBig32(Bytes& out, std::uint32_t v) {
  out.insert(out.end(), {byte(v >> 24), byte(v >> 16), byte(v >> 8), byte(v)});
}

// ---- BMP -------------------------------------------------------------------

// Offsets in a file with the 40-byte header.
constexpr std::size_t kBmpDataOffset = 10, kBmpWidth = 18, kBmpHeight = 22, kBmpColoursUsed = 46,
                      kBmpMasks = 54;

inline Bytes patched32(Bytes file, std::size_t at, std::uint32_t v) {
  if (file.size() < at + 4) file.resize(at + 4, 0);
  for (int i = 0; i < 4; ++i) file[at + i] = byte(v >> (8 * i));
  return file;
}

// A 24-bit picture of width x height claimed in the header, with `dataBytes`
// bytes of pixel data after it (zero: the header alone).
inline Bytes bmpClaiming(std::int32_t width, std::int32_t height, std::size_t dataBytes = 0, int bpp = 24) {
  fixture::BmpLayout l;
  l.width = width;
  l.height = height;
  l.bpp = bpp;
  return fixture::bmpBytes(l, Bytes(dataBytes, 0x5A));
}

// A run-length BMP of width x height, 8 or 4 bits, with a 16-entry palette.
inline Bytes bmpRunLength(int bpp, std::int32_t width, std::int32_t height, const Bytes& stream) {
  fixture::BmpLayout l;
  l.width = width;
  l.height = height;
  l.bpp = bpp;
  l.compression = bpp == 8 ? 1 : 2;
  for (unsigned i = 0; i < 16; ++i) l.palette.push_back(fixture::paletteColour(i));
  l.coloursUsed = 16;
  return fixture::bmpBytes(l, stream);
}

// The same two bytes again and again.
inline Bytes repeated(std::initializer_list<std::uint8_t> unit, std::size_t times) {
  Bytes out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), unit);
  return out;
}

// A bit-field BMP whose three masks are given.
inline Bytes bmpMasks(int bpp, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  fixture::BmpLayout l;
  l.width = 9;
  l.height = 4;
  l.bpp = bpp;
  l.compression = 3;
  l.masks = {red, green, blue};
  return fixture::bmpBytes(l, Bytes(static_cast<std::size_t>((9 * bpp + 31) / 32 * 4 * 4), 0xC3));
}

// ---- PNG -------------------------------------------------------------------

// A chunk whose length field says `length`, whatever the data holds.
inline void pngChunk(Bytes& out, const char* type, const Bytes& data, std::uint32_t length) {
  putBig32(out, length);
  const std::size_t body = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  putBig32(out, static_cast<std::uint32_t>(crc32(0, out.data() + body, static_cast<uInt>(out.size() - body))));
}
inline void pngChunk(Bytes& out, const char* type, const Bytes& data) {
  pngChunk(out, type, data, static_cast<std::uint32_t>(data.size()));
}

inline Bytes pngHeader(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                       bool interlaced = false) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  putBig32(ihdr, width);
  putBig32(ihdr, height);
  ihdr.insert(ihdr.end(), {byte(bitDepth), byte(colourType), 0, 0, byte(interlaced ? 1 : 0)});
  pngChunk(out, "IHDR", ihdr);
  return out;
}

// A zlib stream of `first`, then `megabytes` MiB of zero bytes in about a
// thousandth of that: a fully flushed deflate block of 1 MiB of zeros refers
// to nothing before it, so it can be repeated as often as wanted. The check
// value of n zero bytes is 1 + 65536 * (n mod 65521).
inline Bytes deflatedThenZeros(const Bytes& first, std::uint32_t megabytes) {
  const Bytes zeros(1u << 20, 0);
  z_stream z{};
  deflateInit(&z, 9);
  auto flushed = [&](const Bytes& in) {
    Bytes out(deflateBound(&z, in.size()) + 64);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FULL_FLUSH);
    out.resize(out.size() - z.avail_out);
    return out;
  };
  Bytes out = flushed(first);  // the zlib header, then `first`
  const Bytes unit = flushed(zeros);
  deflateEnd(&z);
  for (std::uint32_t i = 0; i < megabytes; ++i) out.insert(out.end(), unit.begin(), unit.end());
  out.insert(out.end(), {0x03, 0x00});  // the last block: empty, fixed codes
  const std::uint64_t zeroCount = std::uint64_t{megabytes} << 20;
  const uLong check = adler32_combine(adler32(1, first.data(), static_cast<uInt>(first.size())),
                                      static_cast<uLong>((zeroCount % 65521) << 16 | 1),
                                      static_cast<z_off_t>(zeroCount));
  putBig32(out, static_cast<std::uint32_t>(check));
  return out;
}
inline Bytes zerosBomb(std::uint32_t megabytes) { return deflatedThenZeros({}, megabytes); }

// A PNG with the given header and picture data, cut into IDAT chunks of 1 MiB.
inline Bytes pngWithData(Bytes header, const Bytes& packed) {
  for (std::size_t at = 0; at < packed.size(); at += 1u << 20) {
    const std::size_t n = std::min<std::size_t>(1u << 20, packed.size() - at);
    pngChunk(header, "IDAT", Bytes(packed.begin() + static_cast<std::ptrdiff_t>(at),
                                   packed.begin() + static_cast<std::ptrdiff_t>(at + n)));
  }
  pngChunk(header, "IEND", {});
  return header;
}

// ---- TIFF ------------------------------------------------------------------

struct TiffEntry {
  std::uint16_t tag, type;  // type 3: 16-bit, 4: 32-bit
  std::uint32_t count, value;
};

// A little-endian TIFF: one directory at offset 8 whose entries are given
// (values inline), then `data` as strip or tile data.
inline Bytes tiffWith(const std::vector<TiffEntry>& entries, const Bytes& data) {
  Bytes out = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](std::uint32_t v) { fixture::put16(out, v); };
  auto put32 = [&](std::uint32_t v) { fixture::put32(out, v); };
  put16(static_cast<std::uint32_t>(entries.size()));
  for (const TiffEntry& e : entries) {
    put16(e.tag), put16(e.type), put32(e.count);
    if (e.type == 3) put16(e.value), put16(0);
    else put32(e.value);
  }
  put32(0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

constexpr std::uint16_t kStripOffsets = 273, kStripByteCounts = 279, kTileWidth = 322, kTileLength = 323,
                        kTileOffsets = 324, kTileByteCounts = 325;

// An 8-bit grey picture in one strip, then any field overridden, added, or
// (count 0) removed. A strip or tile offset of 0 points at the data.
inline Bytes tiffGrey(std::uint32_t width, std::uint32_t height, const std::vector<TiffEntry>& changes = {},
                      const Bytes& data = Bytes(64 * 64, 0x77)) {
  std::vector<TiffEntry> e = {
      {256, 4, 1, width}, {257, 4, 1, height},        {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
      {kStripOffsets, 4, 1, 0}, {277, 3, 1, 1}, {278, 4, 1, height},
      {kStripByteCounts, 4, 1, static_cast<std::uint32_t>(data.size())},
  };
  for (const TiffEntry& c : changes) {
    std::erase_if(e, [&](const TiffEntry& have) { return have.tag == c.tag; });
    if (c.count != 0) e.push_back(c);
  }
  // Entries must be sorted by tag; the data starts right after them.
  std::sort(e.begin(), e.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
  const auto dataAt = static_cast<std::uint32_t>(8 + 2 + 12 * e.size() + 4);
  for (TiffEntry& have : e)
    if ((have.tag == kStripOffsets || have.tag == kTileOffsets) && have.value == 0) have.value = dataAt;
  return tiffWith(e, data);
}

// The same picture as one tile of tileWidth x tileLength.
inline Bytes tiffTiled(std::uint32_t width, std::uint32_t height, std::uint32_t tileWidth, std::uint32_t tileLength,
                       std::uint32_t byteCount, std::vector<TiffEntry> changes = {}) {
  changes.insert(changes.begin(), {{kStripOffsets, 4, 0, 0}, {kStripByteCounts, 4, 0, 0}, {278, 4, 0, 0},
                                   {kTileWidth, 4, 1, tileWidth}, {kTileLength, 4, 1, tileLength},
                                   {kTileOffsets, 4, 1, 0}, {kTileByteCounts, 4, 1, byteCount}});
  return tiffGrey(width, height, changes);
}

// ---- JPEG ------------------------------------------------------------------

inline void jpegSegment(Bytes& out, std::uint8_t marker, const Bytes& body) {
  out.insert(out.end(), {0xFF, marker});
  putBig16(out, static_cast<std::uint32_t>(body.size() + 2));
  out.insert(out.end(), body.begin(), body.end());
}

// One grey component: SOI, a flat quantisation table, the frame header
// (`frame` is 0xC0 baseline or 0xC2 progressive) and Huffman tables with a
// single one-bit code each: every block decodes as "no change".
inline Bytes jpegHead(std::uint8_t frame, std::uint32_t width, std::uint32_t height, int components = 1) {
  Bytes out = {0xFF, 0xD8};
  Bytes dqt = {0x00};
  dqt.insert(dqt.end(), 64, 1);
  jpegSegment(out, 0xDB, dqt);
  Bytes sof = {8};
  putBig16(sof, height);
  putBig16(sof, width);
  sof.push_back(byte(components));
  for (int c = 1; c <= components; ++c) sof.insert(sof.end(), {byte(c), 0x11, 0});
  jpegSegment(out, frame, sof);
  for (std::uint8_t table : {0x00, 0x10}) {
    Bytes dht = {table, 1};
    dht.insert(dht.end(), 15, 0);
    dht.push_back(0);  // the one symbol: DC difference 0, or AC end of block
    jpegSegment(out, 0xC4, dht);
  }
  return out;
}

// `scans` scans of the first component with no coded data at all, then EOI.
// For a progressive frame each is a DC-first scan; the decoder pads the
// missing data, so every scan is a full pass over the picture.
inline Bytes jpegWithScans(std::uint8_t frame, std::uint32_t width, std::uint32_t height, int scans,
                           int components = 1) {
  Bytes out = jpegHead(frame, width, height, components);
  const Bytes sos = {1, 1, 0x00, 0, byte(frame == 0xC2 ? 0 : 63), 0};
  for (int i = 0; i < scans; ++i) jpegSegment(out, 0xDA, sos);
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

}  // namespace hostile
