// Handles: never 0, never handed out twice, never valid after the object is
// freed, and never valid in a table of another kind.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "core_support.h"
#include "platform/core/handles.h"

using namespace s3d;

namespace {

// Drives a handle table through long runs of add, get and remove, and checks which handles still
// resolve afterwards. The first three tests use tables of plain ints, so a stored value shows
// whether a handle reached the right object. The last one repeats the churn through the sprite and
// quad calls, which hand out handles of their own. Both churn tests collect issued handles in a
// set, where a failed insert means a repeat.
TEST(HandleTableTest, FreedHandlesStayInvalidThroughManyReuses) {
  HandleTable<int> table(HandleKind::Sprite);
  const Handle keeper = table.add(std::make_unique<int>(-1));
  // Starts with the keeper, so a later add that returned its handle would fail as a repeat too.
  std::set<Handle> seen{keeper};
  std::vector<Handle> freed;
  // Far more cycles than a slot has generations, so slots are retired too.
  for (int i = 0; i < 3000; ++i) {
    const Handle h = table.add(std::make_unique<int>(i));
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(seen.insert(h).second) << "handle " << h << " handed out twice";
    ASSERT_EQ(*table.get(h), i);
    ASSERT_TRUE(table.remove(h));
    ASSERT_FALSE(table.remove(h));
    freed.push_back(h);
  }
  const Handle fresh = table.add(std::make_unique<int>(7));
  // Looked up only after the fresh add, so a slot taken again is also shown not to revive its old
  // handle.
  for (Handle h : freed) ASSERT_EQ(table.get(h), nullptr) << h;
  EXPECT_EQ(*table.get(keeper), -1);
  EXPECT_EQ(*table.get(fresh), 7);
  // 3002 adds less 3000 removes leaves the keeper and the fresh one.
  EXPECT_EQ(table.live(), 2);
}

TEST(HandleTableTest, KindsDoNotMix) {
  HandleTable<int> sprites(HandleKind::Sprite);
  HandleTable<int> quads(HandleKind::Quad);
  const Handle s = sprites.add(std::make_unique<int>(1));
  const Handle q = quads.add(std::make_unique<int>(2));
  EXPECT_EQ(sprites.get(q), nullptr);
  EXPECT_EQ(quads.get(s), nullptr);
  EXPECT_FALSE(quads.remove(s));
  EXPECT_EQ(sprites.get(0), nullptr);
  EXPECT_EQ(sprites.get(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(*sprites.get(s), 1);
}

TEST(HandleTableTest, ClearAndForEach) {
  HandleTable<int> table(HandleKind::File);
  std::set<Handle> live;
  for (int i = 0; i < 5; ++i) live.insert(table.add(std::make_unique<int>(i)));
  // The set is sorted, so this is the smallest handle value, whichever object it belongs to.
  const Handle gone = *live.begin();
  table.remove(gone);
  live.erase(gone);
  std::set<Handle> visited;
  table.forEach([&](Handle h, int*) { visited.insert(h); });
  EXPECT_EQ(visited, live);
  table.clear();
  EXPECT_EQ(table.live(), 0);
  for (Handle h : live) EXPECT_EQ(table.get(h), nullptr);
}

class ObjectHandleTest : public coretest::CoreTest {};

TEST_F(ObjectHandleTest, SpriteAndQuadHandlesAreNeverReused) {
  const Sprite source = grabSprite(0, 0, 1, 1, 5);
  std::set<Handle> seen;
  std::vector<Sprite> oldSprites;
  std::vector<Quad> oldQuads;
  for (int i = 0; i < 2500; ++i) {
    const Sprite s = grabSprite(0, 0, 1, 1, 5);
    const Quad q = createQuad(source);
    ASSERT_TRUE(seen.insert(s).second);
    // Sprites and quads go into one set, so a quad handle equal to any earlier sprite handle fails
    // as well.
    ASSERT_TRUE(seen.insert(q).second);
    freeSprite(s);
    freeQuad(q);
    oldSprites.push_back(s);
    oldQuads.push_back(q);
  }
  const Sprite s = grabSprite(0, 0, 1, 1, 5);
  const Quad q = createQuad(s);
  for (Sprite old : oldSprites) ASSERT_FALSE(isSprite(old));
  for (Quad old : oldQuads) ASSERT_FALSE(isQuad(old));
  EXPECT_TRUE(isSprite(s));
  EXPECT_TRUE(isQuad(q));
  // The two are source, which stays alive through the loop, and s.
  EXPECT_EQ(liveSpriteCount(), 2);
  EXPECT_EQ(liveQuadCount(), 1);
}

}  // namespace
