// Building a batch: the draws of a scene taken in order into groups of
// draws that share no column, one-column draws merged into runs, and the
// blocks of 16 columns the row kernels go through. Nothing is drawn here.
#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/clip.h"
#include "platform/core/raster/draw_batch.h"
#include "platform/core/raster/reference_rasteriser.h"
#include "platform/core/raster/resample_cache.h"

using namespace s3d;

using namespace blend;

namespace {

// More runs or wide draws than this in one group start a new group: the
// search for a draw's run stays short whatever the scene holds.
constexpr std::size_t kMaxGroupOps = 64;

Group& openGroup(Batch& b) { return b.groups.back(); }

std::uint32_t packSetting(const Setting& s) {
  return static_cast<std::uint32_t>(s.mode) | static_cast<std::uint32_t>(s.src.kind) << 2 |
         static_cast<std::uint32_t>(s.src.value) << 5 | static_cast<std::uint32_t>(s.dst.kind) << 13 |
         static_cast<std::uint32_t>(s.dst.value) << 16;
}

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
    // Nearest texel of each column, at the pixel's centre, exactly.
    const std::size_t n = static_cast<std::size_t>(x1 - x0);
    op.columns = b.columnArena.size();
    b.columnArena.resize(op.columns + n, 0);
    int* col = b.columnArena.data() + op.columns;
    for (std::int64_t px = x0; px < x1; ++px)
      col[px - x0] = static_cast<int>(((2 * (px - d.x) + 1) * op.sw) / (2 * op.w));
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
  const ClipRect clip = clipToArea(d.x, d.y, w, h, b.width, b.height);
  if (clip.empty()) return;
  const std::int64_t x0 = clip.x0, y0 = clip.y0, x1 = clip.x1, y1 = clip.y1;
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
      // At its own width (raster copies are) the texel column needs no
      // division: x0 >= d.x, and (2k + 1) w / 2w is k.
      const std::int64_t tx = w == sw ? x0 - d.x : ((2 * (x0 - d.x) + 1) * sw) / (2 * w);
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

// Where a snapshot block's lanes read: lane L of the block at column c
// shows snapshot column c + L - colShift. Edge when the eight pixels it
// reads from a plane would run past either end of that plane's row.
void placeSource(RunBlock& w, std::int64_t colShift, const Snapshot& from) {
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

// Marks the chains of a run's blocks: each block's count of blocks from it
// on that the kernels can take in one loop.
void chainRunBlocks(RunBlock* first, RunBlock* end, bool fromSnapshot) {
  auto single = [&](const RunBlock& w) {
    return !w.edge && (!fromSnapshot || w.source == Source::Even || w.source == Source::Odd);
  };
  auto follows = [&](const RunBlock& w, const RunBlock& next) {
    if (next.column != w.column + 16 || next.source != w.source) return false;
    if (!fromSnapshot) return true;
    return w.source == Source::Even ? next.evenBase == w.evenBase + 8 : next.oddBase == w.oddBase + 8;
  };
  for (RunBlock* w = end; w-- != first;) {
    if (!single(*w)) continue;
    w->chain = (w + 1 != end && w[1].chain && follows(*w, w[1])) ? w[1].chain + 1 : 1;
  }
}

// The kind of chain a pair block can be part of (see PairChain). A block
// whose lanes read one plane of the second run's rows counts as one source
// only when both runs read the same rows.
void classifyPairBlock(PairBlock& p, bool secondFromSnapshot, bool sameRows) {
  if (p.edge) return;
  if (secondFromSnapshot) {
    if (p.maskB && !p.maskA && sameRows) {
      p.baseA = p.baseB;
      p.planeA = p.planeB;
    }
    if (!p.maskB || p.shared || (!p.maskA && sameRows)) {
      p.kind = PairChain::OneSource;
      const std::uint32_t drawn = p.maskA | p.maskB;
      for (int i = 0; i < 16; ++i) p.lanes[i] = (drawn >> i) & 1 ? ~0u : 0u;
    }
    return;
  }
  if ((p.maskA | p.maskB) == 0xFFFF && (p.maskA == 0x5555 || p.maskA == 0xAAAA)) {
    p.kind = PairChain::Alternating;
    p.evenA = p.maskA == 0x5555;
  }
}

// Marks the chains of a pair's blocks: side by side, reading side by side
// from one plane, of one kind (and for Alternating the same lanes).
void chainPairBlocks(PairBlock* first, PairBlock* end) {
  auto follows = [](const PairBlock& p, const PairBlock& next) {
    return next.kind == p.kind && next.column == p.column + 16 && next.planeA == p.planeA &&
           next.baseA == p.baseA + 8 && next.evenA == p.evenA;
  };
  for (PairBlock* p = end; p-- != first;) {
    if (p->kind == PairChain::None) continue;
    p->chain = (p + 1 != end && p[1].chain && follows(*p, p[1])) ? p[1].chain + 1 : 1;
  }
}

// Whether group g and the next one, h, can be drawn in one pass (see
// Group::overlaidByNext).
bool overlays(const Batch& b, const Group& g, const Group& h) {
  if (g.wideEnd - g.wideFirst != 1 || g.runEnd != g.runFirst || h.wideEnd != h.wideFirst || h.runEnd - h.runFirst != 1)
    return false;
  const WideOp& op = b.wides[g.wideFirst];
  const Run& run = b.runs[h.runFirst];
  if (op.setting.mode != Mode::Copy || run.setting.mode != Mode::Copy || run.key.snapshot) return false;
  if (op.x0 % 16 != 0 || (op.x1 - op.x0) % 16 != 0 || run.blockEnd == run.blockFirst) return false;
  const RunBlock& first = b.blocks[run.blockFirst];
  return first.column == op.x0 && first.chain == static_cast<std::uint32_t>((op.x1 - op.x0) / 16);
}

// Every run's blocks of 16 columns, edges marked; and for each group of a
// pair, both runs' blocks side by side.
void buildBlocks(Batch& b) {
  b.blocks.clear();
  for (Run& run : b.runs) {
    run.blockFirst = b.blocks.size();
    const std::uint64_t* bits = b.bitArena.data() + run.bits;
    for (int word = run.wordMin; word <= run.wordMax; ++word) {
      for (int part = 0; part < 4; ++part) {
        const auto mask = static_cast<std::uint32_t>((bits[word] >> (16 * part)) & 0xFFFFu);
        if (!mask) continue;
        RunBlock w;
        w.column = word * 64 + part * 16;
        w.mask = mask;
        w.edge = std::int64_t{w.column} + 16 > b.width;
        if (const Snapshot* from = run.key.snapshot) placeSource(w, run.key.colShift, *from);
        b.blocks.push_back(w);
      }
    }
    run.blockEnd = b.blocks.size();
    chainRunBlocks(b.blocks.data() + run.blockFirst, b.blocks.data() + run.blockEnd, run.key.snapshot != nullptr);
  }

  b.pairBlocks.clear();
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
    g.pairFirst = b.pairBlocks.size();
    const bool sameRows = a.key.snapshot == s.key.snapshot && a.key.rowShift == s.key.rowShift;
    std::size_t i = a.blockFirst, j = s.blockFirst;
    while (i < a.blockEnd || j < s.blockEnd) {
      PairBlock p;
      const int ci = i < a.blockEnd ? b.blocks[i].column : b.width + 16;
      const int cj = j < s.blockEnd ? b.blocks[j].column : b.width + 16;
      p.column = std::min(ci, cj);
      // Where one run's block reads: its plane and first pixel; a block
      // reading both planes goes the plain way.
      auto place = [&](const RunBlock& w, const Run& run, std::int32_t& base, std::uint8_t& plane) {
        if (w.edge) p.edge = true;
        if (!run.key.snapshot) return;
        if (w.source == Source::Even) base = w.evenBase, plane = 0;
        else if (w.source == Source::Odd) base = w.oddBase, plane = 1;
        else p.edge = true;
      };
      if (ci == p.column) {
        p.first = static_cast<std::int32_t>(i);
        p.maskA = static_cast<std::uint16_t>(b.blocks[i].mask);
        place(b.blocks[i++], a, p.baseA, p.planeA);
      }
      if (cj == p.column) {
        p.second = static_cast<std::int32_t>(j);
        p.maskB = static_cast<std::uint16_t>(b.blocks[j].mask);
        place(b.blocks[j++], s, p.baseB, p.planeB);
      }
      p.shared = sameRows && s.key.snapshot && p.maskA && p.maskB && p.planeA == p.planeB && p.baseA == p.baseB;
      classifyPairBlock(p, s.key.snapshot != nullptr, sameRows);
      b.pairBlocks.push_back(p);
    }
    g.pairEnd = b.pairBlocks.size();
    chainPairBlocks(b.pairBlocks.data() + g.pairFirst, b.pairBlocks.data() + g.pairEnd);
    g.pairCoversRow = g.wideFirst == g.wideEnd && g.pairEnd - g.pairFirst == static_cast<std::size_t>((b.width + 15) / 16);
  }
  for (std::size_t i = 0; i + 1 < b.groups.size(); ++i) b.groups[i].overlaidByNext = overlays(b, b.groups[i], b.groups[i + 1]);
}

}  // namespace

Batch& batch() {
  static Batch b;
  return b;
}

void buildBatch(Batch& b, const PendingDraw* draws, std::size_t count) {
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
  // The sprites of a scene lie all over the heap, and rows drawn since they
  // were made have pushed them out of the caches: ask for them a few draws
  // ahead.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; draws && i < count; ++i) {
    if (i + kAhead < count) __builtin_prefetch(draws[i + kAhead].sprite);
    addDraw(b, draws[i]);
  }
  buildBlocks(b);
}
