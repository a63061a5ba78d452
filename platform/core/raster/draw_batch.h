// The pieces a batch of draws is made of, shared by the batch building
// (batch_building.cpp), the row drawing (row_drawing.cpp) and the row
// kernels (row_kernels_*.cpp). How they fit together: docs/rasteriser.md.
// Plain data only: the kernels are compiled for other instruction sets and
// must not pick up code from here (see row_kernels.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/raster/blend.h"
#include "platform/core/raster/pending_draw.h"

constexpr s3d::Pixel kColourBits = 0xFFFFFFu;

// A draw wider than one column, drawn on its own.
struct WideOp {
  const s3d::Pixel* texels = nullptr;
  int sw = 0, sh = 0;
  std::int64_t x = 0, y = 0, w = 0, h = 0;
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  s3d::Pixel key = 0;
  blend::Setting setting;
  bool identityColumns = false;  // texel column = px - x
  // Offsets in the column arena: the texel column of every target column,
  // and per 16 columns the first of 32 texels they all lie in (-1 if not)
  // with each column's place among those 32.
  std::size_t columns = 0, blockBases = 0, blockLanes = 0;
  // The texels of an earlier scene, resampled to the target (rows of
  // x1 - x0), to read instead of sampling; or rows to keep what is sampled.
  const s3d::Pixel* resampled = nullptr;
  s3d::Pixel* keep = nullptr;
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
  s3d::Pixel key = 0;
  std::uint32_t setting = 0;  // packed, see packSetting
  bool operator==(const RunKey&) const = default;
};

struct Run {
  RunKey key;
  blend::Setting setting;
  std::size_t bits = 0;  // offset of its column set in the bit arena
  int wordMin = 0, wordMax = -1;
  std::size_t blockFirst = 0, blockEnd = 0;  // its blocks
};

// Where the sixteen source pixels of a snapshot run's block lie: all its
// columns in one plane, eight pixels from base on, or in both planes, eight
// from each (evenBase, oddBase), interleaved even first or odd first.
enum class Source : std::uint8_t { Even, Odd, EvenFirst, OddFirst };

// Sixteen columns of a run: the first column and which of the sixteen.
struct RunBlock {
  std::int32_t column = 0;
  std::uint32_t mask = 0;
  std::int32_t evenBase = 0, oddBase = 0;
  Source source = Source::Even;
  bool edge = false;  // a vector there would read or write past a row
  // Blocks from this one on that lie side by side (16 columns apart, no
  // edge) and, for a snapshot run, read side by side from one plane (eight
  // pixels apart): the kernels go through such a chain in one tight loop.
  // 0: this block goes on its own.
  std::uint32_t chain = 0;
};

// Sixteen columns of a pair of runs, with what the kernel needs inline:
// each run's block there (or -1) and lanes, and for a snapshot run the
// plane (0 even, 1 odd) and first of the eight pixels it reads. `shared`:
// both runs read the same eight pixels. Blocks whose lanes read both
// planes go the plain way, as edges.
//
// Chains (as in RunBlock) of two kinds: OneSource, where every lane drawn
// reads its own column's pixel pair of one plane (the first run alone, or
// both runs reading the same pixels), from planeA and baseA; and
// Alternating, where the first run takes every second lane (evenA: the
// even ones) and the texel of the second run the others.
enum class PairChain : std::uint8_t { None, OneSource, Alternating };

struct PairBlock {
  std::int32_t column = 0;
  std::int32_t first = -1, second = -1;
  std::int32_t baseA = 0, baseB = 0;
  std::uint16_t maskA = 0, maskB = 0;
  std::uint8_t planeA = 0, planeB = 0;
  bool shared = false;
  bool edge = false;
  PairChain kind = PairChain::None;
  bool evenA = false;
  std::uint32_t chain = 0;
  // For OneSource: every lane either run draws, as a vector mask, so the
  // kernel needs neither a table nor a test per vector.
  std::uint32_t lanes[16] = {};
};

struct Group {
  std::size_t wideFirst = 0, wideEnd = 0;
  std::size_t runFirst = 0, runEnd = 0;
  int rowFirst = 0, rowEnd = 0;
  // Two copying runs with one key, the first from a snapshot: drawn together.
  bool pair = false;
  std::size_t pairFirst = 0, pairEnd = 0;
  // The pair alone has a block at every 16 columns of the row, so a waiting
  // clear can be put together with it instead of written first.
  bool pairCoversRow = false;
  // One copying wide draw alone, and the next group one copying texel run
  // whose blocks are one chain over exactly the draw's columns (scan lines
  // over a picture): in rows where the run draws, both go in one pass, the
  // run's texel laid over the draw's pixels.
  bool overlaidByNext = false;
};

// An expanded texel column, kept for the other draws of the batch that
// sample the same texels at the same place.
struct TexelColumnKey {
  const SpriteObject* sprite = nullptr;
  std::int64_t texelColumn = 0, h = 0, y = 0;
  int y0 = 0, y1 = 0;
  std::size_t offset = 0;
};

struct Batch {
  s3d::Pixel* target = nullptr;
  int width = 0, height = 0;
  int words = 0;  // 64-bit words of a column set
  bool clear = false;
  s3d::Pixel clearColour = 0;

  std::vector<Group> groups;
  std::vector<WideOp> wides;
  std::vector<Run> runs;
  std::vector<std::uint64_t> occupied;  // columns the open group draws into
  int occupiedMin = 0, occupiedMax = -1;
  std::size_t lastRun = 0, otherRun = 0;

  std::vector<std::uint64_t> bitArena;
  std::vector<s3d::Pixel> texelArena;
  std::vector<int> columnArena;
  std::vector<TexelColumnKey> texelColumns;
  std::vector<RunBlock> blocks;
  std::vector<PairBlock> pairBlocks;

  // The blend setting of the last draw, kept: scenes draw alike.
  int settingSrc = -1, settingDst = -1, settingAlpha = -1;
  blend::Setting setting;
  std::uint32_t packedSetting = 0;
};

// What one run draws into one row: the snapshot's row (both planes) for a
// snapshot run, else one texel.
struct RunRow {
  const s3d::Pixel* even = nullptr;
  const s3d::Pixel* odd = nullptr;
  s3d::Pixel texel = 0;
  bool on = false;  // the row is the run's and (for texels) not the key
};

// The batch of the scene being rasterised; its arenas are kept between
// batches.
Batch& batch();
// Takes the draws into groups and runs, then lays out the blocks; throws
// std::bad_alloc before anything is drawn when memory runs out.
void buildBatch(Batch& b, const PendingDraw* draws, std::size_t count);

inline std::int64_t texelRow(std::int64_t r, std::int64_t y, std::int64_t sh, std::int64_t h) {
  return ((2 * (r - y) + 1) * sh) / (2 * h);
}
