// The batched rasteriser: the quads of a scene, rasterised together when the
// scene ends (or earlier, whenever something else looks at or changes the
// back buffer). The result is exactly that of drawing them one after the
// other with rasteriseQuad; only the order in which pixels are visited
// differs.
//
// Draws are taken in order into groups of draws that share no column: within
// a group no pixel is drawn twice, so its draws can go in any order. Every
// pixel row is independent of the others, so the target is then visited
// once, row by row, each row taking the groups in order (and a clear of the
// back buffer that waits with the draws first). One-pixel-wide draws (the
// column strips and raster copies of the effects) are merged into runs:
// strips grabbed from one snapshot and drawn at the same offset from their
// own column read a row of the snapshot (only its even or its odd columns
// when they are all of one parity) and write the target row, and copies of
// the same texel column write one texel per row into every column of the run.
// Two runs of a group that share a key go through each row together. A
// stretched or shrunk quad drawn again at the same place in a later scene
// reads the texels it sampled the first time. Rows are written 16 pixels at
// a time with masked vector stores where the processor has them (AVX-512),
// else pixel by pixel. It cannot speed up draws that overlap one another
// column by column: each overlap starts a new group.
#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/core/blend.h"
#include "platform/core/core_state.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define S3D_WIDE_KERNELS 1
#else
#define S3D_WIDE_KERNELS 0
#endif

using namespace blend;

namespace {

constexpr Pixel kColourBits = 0xFFFFFFu;
// More runs or wide draws than this in one group start a new group: the
// search for a draw's run stays short whatever the scene holds.
constexpr std::size_t kMaxGroupOps = 64;

bool wideAvailable() {
#if S3D_WIDE_KERNELS
  static const bool available = __builtin_cpu_supports("avx512f");
  return available;
#else
  return false;
#endif
}

bool useWide = wideAvailable();

// ---- the pieces of a batch -----------------------------------------------------

// A draw wider than one column, drawn on its own.
struct WideOp {
  const Pixel* texels = nullptr;
  int sw = 0, sh = 0;
  std::int64_t x = 0, y = 0, w = 0, h = 0;
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  Pixel key = 0;
  Setting setting;
  bool identityColumns = false;  // texel column = px - x
  // Offsets in the column arena: the texel column of every target column,
  // and per 16 columns the first of 32 texels they all lie in (-1 if not)
  // with each column's place among those 32.
  std::size_t columns = 0, windowBases = 0, windowLanes = 0;
  // The texels of an earlier scene, resampled to the target (rows of
  // x1 - x0), to read instead of sampling; or rows to keep what is sampled.
  const Pixel* resampled = nullptr;
  Pixel* keep = nullptr;
};

// What makes one-column draws one run: a snapshot run writes, at every
// column c of its set, snapshot pixel (c - colShift, r + rowShift); a texel
// run (no snapshot) writes texel r - y0 of its texel column everywhere.
struct RunKey {
  const Snapshot* snapshot = nullptr;
  std::int64_t rowShift = 0;
  std::int64_t colShift = 0;
  std::size_t texels = 0;  // offset of the texel column in the texel arena
  int y0 = 0, y1 = 0;
  Pixel key = 0;
  std::uint32_t setting = 0;  // packed, see packSetting
  bool operator==(const RunKey&) const = default;
};

struct Run {
  RunKey key;
  Setting setting;
  std::size_t bits = 0;  // offset of its column set in the bit arena
  int wordMin = 0, wordMax = -1;
  std::size_t windowFirst = 0, windowEnd = 0;  // its windows
};

// Where the sixteen source pixels of a snapshot run's window lie: all its
// columns in one plane, eight pixels from base on, or in both planes, eight
// from each (evenBase, oddBase), interleaved even first or odd first.
enum class Source : std::uint8_t { Even, Odd, EvenFirst, OddFirst };

// Sixteen columns of a run: the first column and which of the sixteen.
struct Window {
  std::int32_t column = 0;
  std::uint32_t mask = 0;
  std::int32_t evenBase = 0, oddBase = 0;
  Source source = Source::Even;
  bool edge = false;  // a vector there would read or write past a row
};

// Sixteen columns of a pair of runs, with what the kernel needs inline:
// each run's window there (or -1) and lanes, and for a snapshot run the
// plane (0 even, 1 odd) and first of the eight pixels it reads. `shared`:
// both runs read the same eight pixels. Windows whose lanes read both
// planes go the plain way, as edges.
struct PairWindow {
  std::int32_t column = 0;
  std::int32_t first = -1, second = -1;
  std::int32_t baseA = 0, baseB = 0;
  std::uint16_t maskA = 0, maskB = 0;
  std::uint8_t planeA = 0, planeB = 0;
  bool shared = false;
  bool edge = false;
};

struct Group {
  std::size_t wideFirst = 0, wideEnd = 0;
  std::size_t runFirst = 0, runEnd = 0;
  int rowFirst = 0, rowEnd = 0;
  // Two copying runs with one key, the first from a snapshot: drawn together.
  bool pair = false;
  std::size_t pairFirst = 0, pairEnd = 0;
  // The pair alone has a window at every 16 columns of the row, so a waiting
  // clear can be put together with it instead of written first.
  bool pairCoversRow = false;
};

// An expanded texel column, kept for the other draws of the batch that
// sample the same texels at the same place.
struct TexelColumnKey {
  const SpriteObject* sprite = nullptr;
  std::int64_t texelColumn = 0, h = 0, y = 0;
  int y0 = 0, y1 = 0;
  std::size_t offset = 0;
};

// Which texels a stretched draw samples into which target rectangle.
struct ResampleKey {
  std::uint64_t serial = 0;
  std::int64_t x = 0, y = 0, w = 0, h = 0;
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool operator==(const ResampleKey&) const = default;
};

// One stretched draw's samples, kept from one scene to the next. A draw is
// kept once it is seen a second time, so a draw made once costs nothing.
struct ResampleCache {
  ResampleKey seen;
  bool haveSeen = false;
  ResampleKey key;
  PixelBuffer pixels;  // every pixel is written before the cache is ready
  bool ready = false;
  bool inUse = false;  // a draw of the batch reads or fills it
};

ResampleCache& resampleCache() {
  static ResampleCache c;
  return c;
}

struct Batch {
  Pixel* target = nullptr;
  int width = 0, height = 0;
  int words = 0;  // 64-bit words of a column set
  bool clear = false;
  Pixel clearColour = 0;

  std::vector<Group> groups;
  std::vector<WideOp> wides;
  std::vector<Run> runs;
  std::vector<std::uint64_t> occupied;  // columns the open group draws into
  int occupiedMin = 0, occupiedMax = -1;
  std::size_t lastRun = 0, otherRun = 0;

  std::vector<std::uint64_t> bitArena;
  std::vector<Pixel> texelArena;
  std::vector<int> columnArena;
  std::vector<TexelColumnKey> texelColumns;
  std::vector<Window> windows;
  std::vector<PairWindow> pairWindows;

  // The blend setting of the last draw, kept: scenes draw alike.
  int settingSrc = -1, settingDst = -1, settingAlpha = -1;
  Setting setting;
  std::uint32_t packedSetting = 0;
};

Batch& batch() {
  static Batch b;
  return b;
}

Group& openGroup(Batch& b) { return b.groups.back(); }

inline std::int64_t texelRow(std::int64_t r, std::int64_t y, std::int64_t sh, std::int64_t h) {
  return ((2 * (r - y) + 1) * sh) / (2 * h);
}

std::uint32_t packSetting(const Setting& s) {
  return static_cast<std::uint32_t>(s.mode) | static_cast<std::uint32_t>(s.src.kind) << 2 |
         static_cast<std::uint32_t>(s.src.value) << 5 | static_cast<std::uint32_t>(s.dst.kind) << 13 |
         static_cast<std::uint32_t>(s.dst.value) << 16;
}

// ---- row kernels, plain ------------------------------------------------------

// What one run draws into one row: the snapshot's row (both planes) for a
// snapshot run, else one texel.
struct RunRow {
  const Pixel* even = nullptr;
  const Pixel* odd = nullptr;
  Pixel texel = 0;
  bool on = false;  // the row is the run's and (for texels) not the key
};

RunRow runRow(const Batch& b, const Run& run, int r) {
  RunRow rr;
  if (r < run.key.y0 || r >= run.key.y1) return rr;
  if (const Snapshot* from = run.key.snapshot) {
    const std::int64_t row = r + run.key.rowShift;
    rr.even = from->even.data() + row * from->evenWidth;
    rr.odd = from->odd.data() + row * from->oddWidth;
    rr.on = true;
  } else {
    rr.texel = b.texelArena[run.key.texels + static_cast<std::size_t>(r - run.key.y0)] & kColourBits;
    rr.on = rr.texel != run.key.key;
  }
  return rr;
}

// The lanes of one window of a run, pixel by pixel.
inline void runLanesPlain(const Run& run, const RunRow& rr, int column, std::uint32_t mask, Pixel* dstRow) {
  for (std::uint32_t m = mask; m; m &= m - 1) {
    const int c = column + __builtin_ctz(m);
    const std::int64_t sc = c - run.key.colShift;
    const Pixel t = rr.even ? (sc & 1 ? rr.odd[sc >> 1] : rr.even[sc >> 1]) & kColourBits : rr.texel;
    if (t != run.key.key) dstRow[c] = apply(run.setting, t, dstRow[c]);
  }
}

void runRowPlain(const Batch& b, const Run& run, const RunRow& rr, Pixel* dstRow) {
  for (std::size_t i = run.windowFirst; i < run.windowEnd; ++i)
    runLanesPlain(run, rr, b.windows[i].column, b.windows[i].mask, dstRow);
}

// The texel under target column x0 + i of a wide draw, from its texel row.
inline Pixel wideTexel(const WideOp& op, const Pixel* srcRow, const int* columns, int i) {
  return (op.identityColumns ? srcRow[op.x0 - op.x + i] : srcRow[columns[i]]) & kColourBits;
}

void wideRowPlain(const WideOp& op, const Pixel* srcRow, const int* columns, Pixel* keep, Pixel* dstRow) {
  const int n = op.x1 - op.x0;
  for (int i = 0; i < n; ++i) {
    const Pixel t = op.resampled ? srcRow[i] : wideTexel(op, srcRow, columns, i);
    if (keep) keep[i] = t;
    if (t != op.key) dstRow[i] = apply(op.setting, t, dstRow[i]);
  }
}

// Columns x (even) onwards of the row into the two planes. Written out in
// pairs: GCC 12 under UndefinedBehaviorSanitizer miscompiles the same loop
// written with a choice of plane per pixel.
void splitColumnsFrom(const Pixel* row, int width, int x, Pixel* even, Pixel* odd) {
  for (; x + 1 < width; x += 2) {
    even[x >> 1] = row[x];
    odd[x >> 1] = row[x + 1];
  }
  if (x < width) even[x >> 1] = row[x];
}

// ---- row kernels, 16 pixels at a time ------------------------------------------

#if S3D_WIDE_KERNELS
// GCC's own intrinsics start some vectors from "undefined" values, which
// its uninitialised-use warning cannot tell from a mistake.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f"))) void fillRowWide(Pixel* dstRow, int width, Pixel colour) {
  const __m512i v = _mm512_set1_epi32(static_cast<int>(colour));
  int i = 0;
  for (; i + 16 <= width; i += 16) _mm512_storeu_si512(dstRow + i, v);
  if (i < width) _mm512_mask_storeu_epi32(dstRow + i, static_cast<__mmask16>((1u << (width - i)) - 1), v);
}

// The loops below copy everything they read more than once into locals
// first: the masked stores may write anywhere as far as the compiler knows,
// so it would read each field again for every window.
// Eight pixels into the low lanes; the high lanes are never read. (A
// masked load would do the same but is far slower on some processors.)
__attribute__((target("avx512f"))) inline __m512i eight(const Pixel* from) {
  return _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
}

// The sixteen source pixels of a snapshot window, each in its lane.
__attribute__((target("avx512f"))) inline __m512i fetchWide(const Window& w, const Pixel* even, const Pixel* odd) {
  // Lane L takes element L / 2 of one plane, or of the two interleaved.
  const __m512i half = _mm512_set_epi32(7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0);
  const __m512i evenFirst = _mm512_set_epi32(23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0);
  const __m512i oddFirst = _mm512_set_epi32(7, 23, 6, 22, 5, 21, 4, 20, 3, 19, 2, 18, 1, 17, 0, 16);
  switch (w.source) {
    case Source::Even:
      return _mm512_maskz_permutexvar_epi32(static_cast<__mmask16>(0xFFFF), half, eight(even + w.evenBase));
    case Source::Odd:
      return _mm512_maskz_permutexvar_epi32(static_cast<__mmask16>(0xFFFF), half, eight(odd + w.oddBase));
    case Source::EvenFirst:
    case Source::OddFirst:
      break;
  }
  const __m512i e = eight(even + w.evenBase);
  const __m512i o = eight(odd + w.oddBase);
  return _mm512_permutex2var_epi32(e, w.source == Source::EvenFirst ? evenFirst : oddFirst, o);
}

// The loops below copy everything they read more than once into locals
// first: the masked stores may write anywhere as far as the compiler knows,
// so it would read each field again for every window.
__attribute__((target("avx512f"))) void runRowWide(const Batch& b, const Run& run, const RunRow& rr, Pixel* dstRow) {
  const Window* w = b.windows.data() + run.windowFirst;
  const Window* const end = b.windows.data() + run.windowEnd;
  if (!rr.even) {
    // Masked stores leave the columns outside the set, and outside the row,
    // untouched, so windows at the edges need nothing special.
    const __m512i texel = _mm512_set1_epi32(static_cast<int>(rr.texel));
    for (; w != end; ++w) _mm512_mask_storeu_epi32(dstRow + w->column, static_cast<__mmask16>(w->mask), texel);
    return;
  }
  const __m512i colour = _mm512_set1_epi32(static_cast<int>(kColourBits));
  const __m512i key = _mm512_set1_epi32(static_cast<int>(run.key.key));
  const Pixel* const even = rr.even;
  const Pixel* const odd = rr.odd;
  for (; w != end; ++w) {
    const Window& win = *w;
    if (win.edge) {
      runLanesPlain(run, rr, win.column, win.mask, dstRow);
      continue;
    }
    const __m512i t = _mm512_and_si512(fetchWide(win, even, odd), colour);
    _mm512_mask_storeu_epi32(dstRow + win.column,
                             _mm512_mask_cmpneq_epu32_mask(static_cast<__mmask16>(win.mask), t, key), t);
  }
}

// Both runs of a pair: the first from a snapshot, the second from a snapshot
// (secondFromSnapshot) or a texel column, put together in one vector and
// stored once. Each source is read only where its run draws: a window is
// checked against the edges of those runs only.
// With fromClear the row is still to be cleared: every window starts from
// the clear colour and is stored whole.
template <bool secondFromSnapshot, bool fromClear>
__attribute__((target("avx512f"))) void pairRowWide(const Batch& b, const Group& g, const Run& first,
                                                    const RunRow& a, const Run& second, const RunRow& s,
                                                    Pixel* dstRow) {
  const __m512i clearColour = _mm512_set1_epi32(static_cast<int>(b.clearColour));
  const int width = b.width;
  const __m512i colour = _mm512_set1_epi32(static_cast<int>(kColourBits));
  const __m512i key = _mm512_set1_epi32(static_cast<int>(first.key.key));
  const __m512i texel = _mm512_set1_epi32(static_cast<int>(s.texel));
  // Lane L takes element L / 2 of the eight pixels fetched.
  const __m512i half = _mm512_set_epi32(7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0);
  const Pixel* const planesA[2] = {a.even, a.odd};
  const Pixel* const planesB[2] = {s.even, s.odd};
  const Window* const windows = b.windows.data();
  const PairWindow* w = b.pairWindows.data() + g.pairFirst;
  const PairWindow* const end = b.pairWindows.data() + g.pairEnd;
  for (; w != end; ++w) {
    const PairWindow& pw = *w;
    if (pw.edge) {
      if (fromClear) std::fill(dstRow + pw.column, dstRow + std::min(width, pw.column + 16), b.clearColour);
      if (pw.first >= 0) runLanesPlain(first, a, pw.column, windows[pw.first].mask, dstRow);
      if (pw.second >= 0) runLanesPlain(second, s, pw.column, windows[pw.second].mask, dstRow);
      continue;
    }
    __m512i t = texel;
    if (pw.maskA)
      t = _mm512_maskz_permutexvar_epi32(static_cast<__mmask16>(0xFFFF), half, eight(planesA[pw.planeA] + pw.baseA));
    if (secondFromSnapshot) {
      if (pw.maskB && !pw.shared)
        t = _mm512_mask_permutexvar_epi32(t, static_cast<__mmask16>(pw.maskB), half,
                                          eight(planesB[pw.planeB] + pw.baseB));
    } else {
      t = _mm512_mask_mov_epi32(t, static_cast<__mmask16>(pw.maskB), texel);
    }
    t = _mm512_and_si512(t, colour);
    const auto lanes = static_cast<__mmask16>(pw.maskA | pw.maskB);
    const __mmask16 drawn = _mm512_mask_cmpneq_epu32_mask(lanes, t, key);
    if (fromClear)
      _mm512_storeu_si512(dstRow + pw.column, _mm512_mask_mov_epi32(clearColour, drawn, t));  // never an edge
    else
      _mm512_mask_storeu_epi32(dstRow + pw.column, drawn, t);
  }
}

__attribute__((target("avx512f"))) void splitColumnsWide(const Pixel* row, int width, Pixel* even, Pixel* odd) {
  const __m512i evens = _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  const __m512i odds = _mm512_set_epi32(31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1);
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m512i lo = _mm512_loadu_si512(row + x), hi = _mm512_loadu_si512(row + x + 16);
    _mm512_storeu_si512(even + x / 2, _mm512_permutex2var_epi32(lo, evens, hi));
    _mm512_storeu_si512(odd + x / 2, _mm512_permutex2var_epi32(lo, odds, hi));
  }
  splitColumnsFrom(row, width, x, even, odd);
}

// A copying wide draw: 16 texels at a time, sampled by lane permutes where
// the 16 lie within 32 texels, else gathered; kept if asked; stored unless
// they are the key.
__attribute__((target("avx512f"))) void wideRowWideCopy(const WideOp& op, const Pixel* srcRow, const int* columns,
                                                        const int* bases, const int* lanes, Pixel* keep,
                                                        Pixel* dstRow) {
  const int n = op.x1 - op.x0;
  const __m512i colour = _mm512_set1_epi32(static_cast<int>(kColourBits));
  const __m512i key = _mm512_set1_epi32(static_cast<int>(op.key));
  const Pixel* const direct = op.resampled ? srcRow : op.identityColumns ? srcRow + (op.x0 - op.x) : nullptr;
  for (int i = 0, win = 0; i < n; i += 16, ++win) {
    const int left = n - i;
    const __mmask16 live = left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1);
    __m512i t;
    if (direct) {
      // Masked loads are slow on some processors: only the last window needs one.
      t = left >= 16 ? _mm512_loadu_si512(direct + i) : _mm512_maskz_loadu_epi32(live, direct + i);
    } else if (bases[win] >= 0) {
      const Pixel* from = srcRow + bases[win];
      t = _mm512_permutex2var_epi32(_mm512_loadu_si512(from), _mm512_loadu_si512(lanes + i),
                                    _mm512_loadu_si512(from + 16));
    } else {
      const __m512i index = _mm512_maskz_loadu_epi32(live, columns + i);
      t = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), live, index, srcRow, 4);
    }
    t = _mm512_and_si512(t, colour);
    if (keep) _mm512_mask_storeu_epi32(keep + i, live, t);
    _mm512_mask_storeu_epi32(dstRow + i, _mm512_mask_cmpneq_epu32_mask(live, t, key), t);
  }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// ---- drawing the rows ------------------------------------------------------------

void drawWideRow(const Batch& b, const WideOp& op, int r, Pixel* dstRow, bool wide) {
  const std::size_t n = static_cast<std::size_t>(op.x1 - op.x0);
  const std::size_t row = static_cast<std::size_t>(r - op.y0);
  const Pixel* srcRow = op.resampled ? op.resampled + row * n : op.texels + texelRow(r, op.y, op.sh, op.h) * op.sw;
  Pixel* keep = op.keep ? op.keep + row * n : nullptr;
  const int* columns = b.columnArena.data() + op.columns;
#if S3D_WIDE_KERNELS
  if (wide && op.setting.mode == Mode::Copy) {
    wideRowWideCopy(op, srcRow, columns, b.columnArena.data() + op.windowBases,
                    b.columnArena.data() + op.windowLanes, keep, dstRow + op.x0);
    return;
  }
#endif
  (void)wide;
  wideRowPlain(op, srcRow, columns, keep, dstRow + op.x0);
}

void drawRunRow(const Batch& b, const Run& run, const RunRow& rr, Pixel* dstRow, bool wide) {
  if (!rr.on) return;
#if S3D_WIDE_KERNELS
  if (wide && run.setting.mode == Mode::Copy) return runRowWide(b, run, rr, dstRow);
#endif
  (void)wide;
  runRowPlain(b, run, rr, dstRow);
}

void fillRow(Pixel* dstRow, int width, Pixel colour, bool wide);

// Draws one group into one row. `clear`: the row still waits for its clear,
// which is done first, or put together with the group's pair.
void drawGroupRow(const Batch& b, const Group& g, int r, Pixel* dstRow, bool wide, bool& clear) {
  if (r < g.rowFirst || r >= g.rowEnd) return;
#if S3D_WIDE_KERNELS
  if (g.pair && wide) {
    const Run& first = b.runs[g.runFirst];
    const Run& second = b.runs[g.runFirst + 1];
    const RunRow a = runRow(b, first, r), s = runRow(b, second, r);
    if (a.on && s.on && clear && g.pairCoversRow) {
      clear = false;
      if (s.even) return pairRowWide<true, true>(b, g, first, a, second, s, dstRow);
      return pairRowWide<false, true>(b, g, first, a, second, s, dstRow);
    }
    if (clear) fillRow(dstRow, b.width, b.clearColour, wide), clear = false;
    for (std::size_t i = g.wideFirst; i < g.wideEnd; ++i) {
      const WideOp& op = b.wides[i];
      if (r >= op.y0 && r < op.y1) drawWideRow(b, op, r, dstRow, wide);
    }
    if (a.on && s.on) {
      if (s.even) return pairRowWide<true, false>(b, g, first, a, second, s, dstRow);
      return pairRowWide<false, false>(b, g, first, a, second, s, dstRow);
    }
    drawRunRow(b, first, a, dstRow, wide);
    drawRunRow(b, second, s, dstRow, wide);
    return;
  }
#endif
  if (clear) fillRow(dstRow, b.width, b.clearColour, wide), clear = false;
  for (std::size_t i = g.wideFirst; i < g.wideEnd; ++i) {
    const WideOp& op = b.wides[i];
    if (r >= op.y0 && r < op.y1) drawWideRow(b, op, r, dstRow, wide);
  }
  for (std::size_t i = g.runFirst; i < g.runEnd; ++i) drawRunRow(b, b.runs[i], runRow(b, b.runs[i], r), dstRow, wide);
}

// ---- building the groups -------------------------------------------------------

std::uint64_t spanBits(int from, int to) {
  return (to - from == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (to - from)) - 1)) << from;
}

bool columnsFree(const Batch& b, int x0, int x1) {
  if (x1 - x0 == 1) return !(b.occupied[x0 >> 6] & (std::uint64_t{1} << (x0 & 63)));
  for (int c = x0; c < x1;) {
    const int from = c & 63;
    const int to = std::min(64, from + (x1 - c));
    if (b.occupied[c >> 6] & spanBits(from, to)) return false;
    c += to - from;
  }
  return true;
}

void occupy(Batch& b, int x0, int x1) {
  for (int c = x0; c < x1;) {
    const int from = c & 63;
    const int to = std::min(64, from + (x1 - c));
    b.occupied[c >> 6] |= spanBits(from, to);
    c += to - from;
  }
  b.occupiedMin = std::min(b.occupiedMin, x0 >> 6);
  b.occupiedMax = std::max(b.occupiedMax, (x1 - 1) >> 6);
}

void startGroup(Batch& b) {
  for (int w = b.occupiedMin; w <= b.occupiedMax; ++w) b.occupied[w] = 0;
  b.occupiedMin = b.words;
  b.occupiedMax = -1;
  Group g;
  g.wideFirst = g.wideEnd = b.wides.size();
  g.runFirst = g.runEnd = b.runs.size();
  g.rowFirst = b.height;
  g.rowEnd = 0;
  b.groups.push_back(g);
  b.lastRun = b.otherRun = g.runFirst;
}

std::size_t groupOps(const Group& g) { return (g.wideEnd - g.wideFirst) + (g.runEnd - g.runFirst); }

void addRows(Group& g, int y0, int y1) {
  g.rowFirst = std::min(g.rowFirst, y0);
  g.rowEnd = std::max(g.rowEnd, y1);
}

// The texel column tx of the sprite, sampled for target rows y0..y1 of a
// draw h rows tall at y; its offset in the texel arena.
std::size_t texelColumn(Batch& b, SpriteObject& sprite, std::int64_t tx, std::int64_t h, std::int64_t y, int y0,
                        int y1) {
  for (std::size_t i = b.texelColumns.size(); i-- > 0 && i + 8 >= b.texelColumns.size();) {
    const TexelColumnKey& k = b.texelColumns[i];
    if (k.sprite == &sprite && k.texelColumn == tx && k.h == h && k.y == y && k.y0 == y0 && k.y1 == y1)
      return k.offset;
  }
  const std::size_t offset = b.texelArena.size();
  b.texelArena.resize(offset + static_cast<std::size_t>(y1 - y0));
  Pixel* out = b.texelArena.data() + offset;
  const std::int64_t sw = sprite.width, sh = sprite.height;
  const bool own = sprite.pixels.size() == static_cast<std::size_t>(sw * sh);
  for (int r = y0; r < y1; ++r) {
    const std::int64_t ty = texelRow(r, y, sh, h);
    Pixel t = 0;  // a sprite with neither pixels nor origin is black
    if (own) t = sprite.pixels[static_cast<std::size_t>(ty * sw + tx)];
    else if (sprite.origin)
      t = sprite.origin->at(static_cast<int>(sprite.originX + tx), static_cast<int>(sprite.originY + ty));
    out[r - y0] = t;
  }
  b.texelColumns.push_back({&sprite, tx, h, y, y0, y1, offset});
  return offset;
}

void addToRun(Batch& b, const RunKey& key, const Setting& setting, int column) {
  Group* g = &openGroup(b);
  std::size_t found = g->runEnd;
  if (b.lastRun < g->runEnd && b.runs[b.lastRun].key == key) {
    found = b.lastRun;
  } else if (b.otherRun < g->runEnd && b.runs[b.otherRun].key == key) {
    found = b.otherRun;
  } else {
    for (std::size_t i = g->runFirst; i < g->runEnd; ++i)
      if (b.runs[i].key == key) {
        found = i;
        break;
      }
  }
  if (found == g->runEnd) {
    if (groupOps(*g) >= kMaxGroupOps) {
      startGroup(b);
      g = &openGroup(b);
    }
    Run run;
    run.key = key;
    run.setting = setting;
    run.bits = b.bitArena.size();
    run.wordMin = b.words;
    run.wordMax = -1;
    b.bitArena.resize(b.bitArena.size() + static_cast<std::size_t>(b.words), 0);
    b.runs.push_back(run);
    found = g->runEnd++;
    addRows(*g, key.y0, key.y1);
  }
  Run& run = b.runs[found];
  const int word = column >> 6;
  b.bitArena[run.bits + static_cast<std::size_t>(word)] |= std::uint64_t{1} << (column & 63);
  run.wordMin = std::min(run.wordMin, word);
  run.wordMax = std::max(run.wordMax, word);
  if (found != b.lastRun) {
    b.otherRun = b.lastRun;
    b.lastRun = found;
  }
}

// Where a copying stretched draw reads its texels: samples kept from an
// earlier scene, or sampling now and keeping them when it was seen before.
void useResampleCache(WideOp& op, const SpriteObject& sprite) {
  ResampleCache& c = resampleCache();
  const ResampleKey key{sprite.serial, op.x, op.y, op.w, op.h, op.x0, op.x1, op.y0, op.y1};
  if (c.ready && c.key == key) {
    op.resampled = c.pixels.data();
    c.inUse = true;
    return;
  }
  if (c.inUse) return;  // another draw of this batch has it
  if (!(c.haveSeen && c.seen == key)) {
    c.seen = key;
    c.haveSeen = true;
    return;
  }
  const std::size_t count = static_cast<std::size_t>(op.x1 - op.x0) * static_cast<std::size_t>(op.y1 - op.y0);
  c.ready = false;
  try {
    c.pixels.resize(count);
  } catch (const std::bad_alloc&) {
    PixelBuffer().swap(c.pixels);
    return;
  } catch (const std::length_error&) {
    PixelBuffer().swap(c.pixels);
    return;
  }
  c.key = key;
  c.inUse = true;
  op.keep = c.pixels.data();
}

void addWide(Batch& b, const PendingDraw& d, const Pixel* texels, std::int64_t x0, std::int64_t x1,
             std::int64_t y0, std::int64_t y1, Pixel key, const Setting& setting) {
  const SpriteObject& sprite = *d.sprite;
  WideOp op;
  op.texels = texels;
  op.sw = sprite.width;
  op.sh = sprite.height;
  op.x = d.x;
  op.y = d.y;
  op.w = d.width;
  op.h = d.height;
  op.x0 = static_cast<int>(x0);
  op.x1 = static_cast<int>(x1);
  op.y0 = static_cast<int>(y0);
  op.y1 = static_cast<int>(y1);
  op.key = key;
  op.setting = setting;
  op.identityColumns = op.w == op.sw;
  if (!op.identityColumns) {
    // Nearest texel of each column, at the pixel's centre, exactly; and for
    // every 16 columns whether their texels lie within 32 from the first.
    const std::size_t n = static_cast<std::size_t>(x1 - x0);
    const std::size_t windows = (n + 15) / 16;
    op.columns = b.columnArena.size();
    op.windowBases = op.columns + n;
    op.windowLanes = op.windowBases + windows;
    b.columnArena.resize(op.windowLanes + windows * 16, 0);
    int* col = b.columnArena.data() + op.columns;
    for (std::int64_t px = x0; px < x1; ++px)
      col[px - x0] = static_cast<int>(((2 * (px - d.x) + 1) * op.sw) / (2 * op.w));
    int* bases = b.columnArena.data() + op.windowBases;
    int* lanes = b.columnArena.data() + op.windowLanes;
    for (std::size_t win = 0; win < windows; ++win) {
      const std::size_t first = win * 16, last = std::min(n, first + 16) - 1;
      const int base = col[first];
      const bool fits = col[last] - base < 32 && std::int64_t{base} + 32 <= op.sw;
      bases[win] = fits ? base : -1;
      for (std::size_t i = first; i <= last; ++i) lanes[i] = fits ? col[i] - base : 0;
    }
    if (setting.mode == Mode::Copy) useResampleCache(op, sprite);
  }
  if (groupOps(openGroup(b)) >= kMaxGroupOps) startGroup(b);
  b.wides.push_back(op);
  Group& g = openGroup(b);
  g.wideEnd = b.wides.size();
  addRows(g, op.y0, op.y1);
}

void addDraw(Batch& b, const PendingDraw& d) {
  SpriteObject& sprite = *d.sprite;
  const std::int64_t sw = sprite.width, sh = sprite.height;
  const std::int64_t w = d.width, h = d.height;
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  // Clip in 64 bits: x + w must not wrap at the int limits.
  const std::int64_t x0 = std::max<std::int64_t>(0, d.x);
  const std::int64_t y0 = std::max<std::int64_t>(0, d.y);
  const std::int64_t x1 = std::min<std::int64_t>(b.width, std::int64_t{d.x} + w);
  const std::int64_t y1 = std::min<std::int64_t>(b.height, std::int64_t{d.y} + h);
  if (x0 >= x1 || y0 >= y1) return;
  if (d.srcBlend != b.settingSrc || d.dstBlend != b.settingDst || d.alpha != b.settingAlpha) {
    b.setting = settingOf(d.srcBlend, d.dstBlend, d.alpha);
    b.packedSetting = packSetting(b.setting);
    b.settingSrc = d.srcBlend;
    b.settingDst = d.dstBlend;
    b.settingAlpha = d.alpha;
  }
  if (b.setting.mode == Mode::Keep) return;
  const Pixel key = d.key & kColourBits;

  if (!columnsFree(b, static_cast<int>(x0), static_cast<int>(x1))) startGroup(b);

  if (x1 - x0 == 1) {
    RunKey k;
    k.y0 = static_cast<int>(y0);
    k.y1 = static_cast<int>(y1);
    k.key = key;
    k.setting = b.packedSetting;
    if (sprite.origin && sw == 1 && w == 1 && h == sh) {
      k.snapshot = sprite.origin.get();
      k.rowShift = std::int64_t{sprite.originY} - d.y;
      k.colShift = x0 - sprite.originX;
    } else {
      const std::int64_t tx = ((2 * (x0 - d.x) + 1) * sw) / (2 * w);
      k.texels = texelColumn(b, sprite, tx, h, d.y, k.y0, k.y1);
    }
    addToRun(b, k, b.setting, static_cast<int>(x0));
  } else {
    const Pixel* texels = spriteData(sprite);
    if (!texels) return;
    addWide(b, d, texels, x0, x1, y0, y1, key, b.setting);
  }
  occupy(b, static_cast<int>(x0), static_cast<int>(x1));
}

// Where a snapshot window's lanes read: lane L of the window at column c
// shows snapshot column c + L - colShift. Edge when the eight pixels it
// reads from a plane would run past either end of that plane's row.
void placeSource(Window& w, std::int64_t colShift, const Snapshot& from) {
  const std::int64_t src0 = w.column - colShift;  // the column of lane 0
  // Lanes whose source column is even; the rest are odd.
  const std::uint32_t evenLanes = (src0 & 1) ? 0xAAAAu : 0x5555u;
  std::int64_t evenBase = 0, oddBase = 0;
  if (src0 & 1) evenBase = (src0 + 1) / 2, oddBase = (src0 - 1) / 2;
  else evenBase = src0 / 2, oddBase = src0 / 2;
  if ((w.mask & ~evenLanes) == 0) w.source = Source::Even;
  else if ((w.mask & evenLanes) == 0) w.source = Source::Odd;
  else w.source = (src0 & 1) ? Source::OddFirst : Source::EvenFirst;
  const bool needEven = w.source != Source::Odd, needOdd = w.source != Source::Even;
  if (src0 < 0 || (needEven && evenBase + 8 > from.evenWidth) || (needOdd && oddBase + 8 > from.oddWidth))
    w.edge = true;
  w.evenBase = static_cast<std::int32_t>(std::max<std::int64_t>(0, evenBase));
  w.oddBase = static_cast<std::int32_t>(std::max<std::int64_t>(0, oddBase));
}

// Every run's windows of 16 columns, edges marked; and for each group of a
// pair, both runs' windows side by side.
void buildWindows(Batch& b) {
  b.windows.clear();
  for (Run& run : b.runs) {
    run.windowFirst = b.windows.size();
    const std::uint64_t* bits = b.bitArena.data() + run.bits;
    for (int word = run.wordMin; word <= run.wordMax; ++word) {
      for (int part = 0; part < 4; ++part) {
        const auto mask = static_cast<std::uint32_t>((bits[word] >> (16 * part)) & 0xFFFFu);
        if (!mask) continue;
        Window w;
        w.column = word * 64 + part * 16;
        w.mask = mask;
        w.edge = std::int64_t{w.column} + 16 > b.width;
        if (const Snapshot* from = run.key.snapshot) placeSource(w, run.key.colShift, *from);
        b.windows.push_back(w);
      }
    }
    run.windowEnd = b.windows.size();
  }

  b.pairWindows.clear();
  for (Group& g : b.groups) {
    g.pair = false;
    if (g.runEnd - g.runFirst != 2) continue;
    Run* first = &b.runs[g.runFirst];
    Run* second = &b.runs[g.runFirst + 1];
    if (!first->key.snapshot) std::swap(first, second);
    if (!first->key.snapshot || first->key.key != second->key.key || first->setting.mode != Mode::Copy ||
        second->setting.mode != Mode::Copy)
      continue;
    // The snapshot run goes first.
    if (first != &b.runs[g.runFirst]) std::swap(b.runs[g.runFirst], b.runs[g.runFirst + 1]);
    const Run& a = b.runs[g.runFirst];
    const Run& s = b.runs[g.runFirst + 1];
    g.pair = true;
    g.pairFirst = b.pairWindows.size();
    const bool sameRows = a.key.snapshot == s.key.snapshot && a.key.rowShift == s.key.rowShift;
    std::size_t i = a.windowFirst, j = s.windowFirst;
    while (i < a.windowEnd || j < s.windowEnd) {
      PairWindow p;
      const int ci = i < a.windowEnd ? b.windows[i].column : b.width + 16;
      const int cj = j < s.windowEnd ? b.windows[j].column : b.width + 16;
      p.column = std::min(ci, cj);
      // Where one run's window reads: its plane and first pixel; a window
      // reading both planes goes the plain way.
      auto place = [&](const Window& w, const Run& run, std::int32_t& base, std::uint8_t& plane) {
        if (w.edge) p.edge = true;
        if (!run.key.snapshot) return;
        if (w.source == Source::Even) base = w.evenBase, plane = 0;
        else if (w.source == Source::Odd) base = w.oddBase, plane = 1;
        else p.edge = true;
      };
      if (ci == p.column) {
        p.first = static_cast<std::int32_t>(i);
        p.maskA = static_cast<std::uint16_t>(b.windows[i].mask);
        place(b.windows[i++], a, p.baseA, p.planeA);
      }
      if (cj == p.column) {
        p.second = static_cast<std::int32_t>(j);
        p.maskB = static_cast<std::uint16_t>(b.windows[j].mask);
        place(b.windows[j++], s, p.baseB, p.planeB);
      }
      p.shared = sameRows && s.key.snapshot && p.maskA && p.maskB && p.planeA == p.planeB && p.baseA == p.baseB;
      b.pairWindows.push_back(p);
    }
    g.pairEnd = b.pairWindows.size();
    g.pairCoversRow = g.wideFirst == g.wideEnd && g.pairEnd - g.pairFirst == static_cast<std::size_t>((b.width + 15) / 16);
  }
}

void fillRow(Pixel* dstRow, int width, Pixel colour, bool wide) {
#if S3D_WIDE_KERNELS
  if (wide) return fillRowWide(dstRow, width, colour);
#endif
  (void)wide;
  std::fill(dstRow, dstRow + width, colour);
}

// Allocates nothing: every group is built before the first pixel is written.
void drawRows(Batch& b) {
  int rowFirst = b.height, rowEnd = 0;
  for (const Group& g : b.groups)
    if (g.rowFirst < g.rowEnd) rowFirst = std::min(rowFirst, g.rowFirst), rowEnd = std::max(rowEnd, g.rowEnd);
  if (b.clear) rowFirst = 0, rowEnd = b.height;
  const bool wide = useWide;
  for (int r = rowFirst; r < rowEnd; ++r) {
    Pixel* dstRow = b.target + static_cast<std::size_t>(r) * b.width;
    bool clear = b.clear;
    for (const Group& g : b.groups) drawGroupRow(b, g, r, dstRow, wide, clear);
    if (clear) fillRow(dstRow, b.width, b.clearColour, wide);
  }
  for (const WideOp& op : b.wides)
    if (op.keep) resampleCache().ready = true;
}

}  // namespace

void splitColumns(const Pixel* row, int width, Pixel* even, Pixel* odd) {
#if S3D_WIDE_KERNELS
  if (useWide) return splitColumnsWide(row, width, even, odd);
#endif
  splitColumnsFrom(row, width, 0, even, odd);
}

void chooseDrawKernels(KernelChoice choice) { useWide = choice == KernelChoice::Widest && wideAvailable(); }

bool wideKernelsAvailable() { return wideAvailable(); }

void forgetResampledSprite(std::uint64_t serial) {
  ResampleCache& c = resampleCache();
  if (serial != 0 && c.key.serial != serial && c.seen.serial != serial) return;
  c = ResampleCache{};
}

void rasteriseDraws(const PendingDraw* draws, std::size_t count, Pixel* target, int targetWidth, int targetHeight,
                    const Pixel* clearFirst) {
  if (!target || targetWidth <= 0 || targetHeight <= 0) return;
  Batch& b = batch();
  b.target = target;
  b.width = targetWidth;
  b.height = targetHeight;
  b.words = (targetWidth + 63) / 64;
  b.clear = clearFirst != nullptr;
  b.clearColour = clearFirst ? *clearFirst & kColourBits : 0;
  b.settingSrc = b.settingDst = b.settingAlpha = -1;
  bool built = false;
  try {
    b.groups.clear();
    b.wides.clear();
    b.runs.clear();
    b.bitArena.clear();
    b.texelArena.clear();
    b.columnArena.clear();
    b.texelColumns.clear();
    b.occupied.assign(static_cast<std::size_t>(b.words), 0);
    b.occupiedMin = b.words;
    b.occupiedMax = -1;
    startGroup(b);
    for (std::size_t i = 0; draws && i < count; ++i) addDraw(b, draws[i]);
    buildWindows(b);
    built = true;
  } catch (const std::bad_alloc&) {
  }
  if (built) {
    drawRows(b);
  } else {
    // Out of memory for the batch, before anything was drawn: one quad at a
    // time after all.
    if (b.clear) std::fill(target, target + static_cast<std::size_t>(targetWidth) * targetHeight, b.clearColour);
    for (std::size_t i = 0; draws && i < count; ++i) {
      const PendingDraw& d = draws[i];
      rasteriseQuad(spriteData(*d.sprite), d.sprite->width, d.sprite->height, d.key, d.width, d.height, d.x, d.y,
                    d.alpha, d.srcBlend, d.dstBlend, target, targetWidth, targetHeight);
    }
  }
  resampleCache().inUse = false;
  // Keep the arenas' memory for the next batch, unless one was huge.
  if (b.texelArena.capacity() > (std::size_t{1} << 22)) std::vector<Pixel>().swap(b.texelArena);
  if (b.columnArena.capacity() > (std::size_t{1} << 22)) std::vector<int>().swap(b.columnArena);
  if (b.bitArena.capacity() > (std::size_t{1} << 20)) std::vector<std::uint64_t>().swap(b.bitArena);
}
