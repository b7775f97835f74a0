// The general-object pool through the game handler's own update (its world update runs the
// objects, a later step flushes the kills) and its draw (which runs their render), with the
// pool reset as the mission start resets it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/platform/vyx/plat.h"
#include "frontend/hud_fixture.h"
#include "psys/gobj.h"
#include "psys/misceffects.h"
#include "support/fatal.h"

namespace {

std::vector<std::string> gLog;
// The objects' names are kept in their first user word.
std::string nameOf(gobj* g) { return std::string(1, char(g->user[0])); }
void logUpdate(gobj* g) { gLog.push_back("u" + nameOf(g)); }
void logRender(gobj* g) { gLog.push_back("r" + nameOf(g)); }
void logKill(gobj* g) {
  gLog.push_back("k" + nameOf(g) + (g->buffer ? std::string(static_cast<const char*>(g->buffer)) : "-"));
}

gobj* make(char name, int16_t room = -1) {
  gobj* g = gobjAlloc();
  if (!g) return nullptr;
  g->user[0] = uint32_t(name);
  g->room = room;
  g->update = logUpdate;
  g->render = logRender;
  g->kill = logKill;
  return g;
}

// Fills the pool with silent objects until one place is left.
void fillAllBut(int32_t left) {
  while (gGobjAliveCount < GOBJ_POOL_SIZE - left) ASSERT_NE(gobjAlloc(), nullptr);
}

using Log = std::vector<std::string>;

class Gobj : public hud_test::HudTest {
 public:
  void cameras(int n) { showCameras(n); }
  void SetUp() override {
    HudTest::SetUp();
    gLog.clear();
  }
  void TearDown() override {
    gLog.clear();
    HudTest::TearDown();
  }
  // One game frame; what the objects logged in it.
  Log step() {
    gLog.clear();
    frame();
    Log out = gLog;
    gLog.clear();
    return out;
  }
};

gobj* gSpawned = nullptr;
gobj* gRefusal = nullptr;

TEST_F(Gobj, EdgeCasesOfThePool) {
  struct Case {
    const char* name;
    std::function<void(Gobj&)> run;
  };
  const Case cases[] = {
      {"an object that kills itself in its update is not drawn in that frame nor updated again; with all 128 in "
       "use its record is allocatable only after the flush",
       [](Gobj& t) {
         fillAllBut(1);
         gobj* a = make('a');
         ASSERT_NE(a, nullptr);
         a->update = [](gobj* g) {
           logUpdate(g);
           gobjKill(g);
           gRefusal = gobjAlloc();
         };
         gRefusal = a;
         EXPECT_EQ(t.step(), (Log{"ua", "ka-"}));
         EXPECT_EQ(gRefusal, nullptr) << "the kill and the allocation in one frame";
         EXPECT_EQ(t.step(), Log{});
         EXPECT_EQ(gobjAlloc(), a) << "after the flush";
       }},
      {"an object created inside an update is drawn in the same frame but first updated in the next",
       [](Gobj& t) {
         gSpawned = nullptr;
         gobj* a = make('a');
         a->update = [](gobj* g) {
           logUpdate(g);
           if (!gSpawned) gSpawned = make('b');
         };
         EXPECT_EQ(t.step(), (Log{"ua", "rb", "ra"}));
         EXPECT_EQ(t.step(), (Log{"ub", "ua", "rb", "ra"}));
       }},
      {"room -1 is drawn in every view; a room id the table does not hold is never drawn",
       [](Gobj& t) {
         make('a', -1);
         make('b', 5);
         make('c', -7);
         EXPECT_EQ(t.step(), (Log{"uc", "ub", "ua", "rc", "ra"}));
         t.cameras(2);
         EXPECT_EQ(t.step(), (Log{"uc", "ub", "ua", "rc", "ra"}));
       }},
      {"the kill callback runs once and reads the buffer; after the kill the buffer is none",
       [](Gobj& t) {
         gobj* a = make('a');
         a->buffer = std::malloc(8);
         std::strcpy(static_cast<char*>(a->buffer), "held");
         a->update = [](gobj* g) {
           logUpdate(g);
           gobjKill(g);
         };
         EXPECT_EQ(t.step(), (Log{"ua", "kaheld"}));
         EXPECT_EQ(a->buffer, nullptr);
         EXPECT_EQ(t.step(), Log{});
         EXPECT_EQ(gGobjAliveCount, 0);
       }},
      {"the 129th allocation without a flush yields none; after a kill and a flush the next one returns the "
       "killed record",
       [](Gobj& t) {
         fillAllBut(0);
         EXPECT_EQ(gobjAlloc(), nullptr);
         gobj* victim = gGobjAliveList->next->next;
         gobjKill(victim);
         EXPECT_EQ(gobjAlloc(), nullptr) << "not before the flush";
         t.step();
         EXPECT_EQ(gGobjAliveCount, GOBJ_POOL_SIZE - 1);
         gobj* again = gobjAlloc();
         EXPECT_EQ(again, victim);
         EXPECT_EQ(again->update, gobjNoOp);
         EXPECT_EQ(again->room, -1);
         EXPECT_EQ(again->type, 0);
         EXPECT_EQ(again->buffer, nullptr);
       }},
      {"find by type answers the newest first and never a killed one; 11 matches give 10 and the message",
       [](Gobj& t) {
         std::vector<gobj*> made;
         for (int i = 0; i < 13; ++i) {
           gobj* g = make(char('a' + i));
           g->type = i == 5 ? 4 : 3;
           made.push_back(g);
         }
         gobjKill(made[12]);  // the newest, killed and not yet flushed
         GOBJ_LIST list;
         gDebugText[0] = 0;
         gobjFindByType(3, &list);
         ASSERT_EQ(list.count, 10);
         EXPECT_STREQ(gDebugText, "Too many gobj types\n");
         EXPECT_EQ(list.objects[0], made[11]);
         EXPECT_EQ(list.objects[6], made[4]) << "made[5] is of another type";
         EXPECT_EQ(list.objects[9], made[1]);
         gDebugText[0] = 0;
         gobjFindByType(4, &list);
         ASSERT_EQ(list.count, 1);
         EXPECT_EQ(list.objects[0], made[5]);
         EXPECT_STREQ(gDebugText, "");
         gobjKill(made[0]);
         t.step();
         gobjFindByType(3, &list);
         EXPECT_EQ(list.count, 10);
         EXPECT_STREQ(gDebugText, "") << "ten alive ones are no overflow";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gobjInit();
    showCameras(1);
    c.run(*this);
    gobjKillAll();
    gobjInit();
  }
}

// Killing an object twice and a free record found alive are failed checks that refuse the kill
// and the allocation: the pool is left as it was.
TEST_F(Gobj, BrokenInvariantsAreRefusedChecks) {
  gobj* a = make('a');
  gobjKill(a);
  const int16_t queued = gGobjKillCount;
  EXPECT_FATAL(gobjKill(a), "kill gobj, not alive");
  EXPECT_EQ(gGobjKillCount, queued);
  EXPECT_EQ(gLog, (Log{"ka-"})) << "the kill callback ran once";
  gobj* head = gGobjFreeList;
  head->alive = 1;
  const int16_t alive = gGobjAliveCount;
  EXPECT_FATAL(gobjAlloc(), "Gobj already alive");
  EXPECT_EQ(gGobjFreeList, head);
  EXPECT_EQ(gGobjAliveCount, alive);
  head->alive = 0;
}

// The level shutdown kills every object, running each kill callback once; the pool is whole
// again after the mission start's reset.
TEST_F(Gobj, KillAllRunsEveryKillOnceAndTheResetFreesThePool) {
  make('a');
  make('b');
  gobjKill(make('c'));
  gLog.clear();
  gobjKillAll();
  EXPECT_EQ(gLog, (Log{"kb-", "ka-"}));
  EXPECT_EQ(step(), Log{});
  gobjInit();
  int n = 0;
  while (gobjAlloc()) ++n;
  EXPECT_EQ(n, GOBJ_POOL_SIZE);
}

// The HUD's dog-tag pop-up is one of the pool's objects; its fade-out's end kills it and the HUD
// forgets it, and the level shutdown's kill of every object does the same.
TEST_F(Gobj, TheDogTagPopUpIsAGeneralObject) {
  hudShowDogTagCounter(2, 0, 0.1f, 0.0f);
  ASSERT_NE(gHudDogTag, nullptr);
  EXPECT_EQ(gGobjAliveList, gHudDogTag);
  EXPECT_EQ(gHudDogTag->room, -1);
  ASSERT_NE(gHudDogTag->buffer, nullptr);
  EXPECT_EQ(hudDogTag(), gHudDogTag->buffer);
  for (int i = 0; i < 200 && gHudDogTag; ++i) frame();
  EXPECT_EQ(gHudDogTag, nullptr);
  // Left: the sparkle its hold started, a pulse that ends once it has been drawn past its swell.
  GOBJ_LIST left;
  gobjFindByType(GOBJ_TYPE_PULSE, &left);
  EXPECT_EQ(left.count, 1);
  EXPECT_EQ(gGobjAliveCount, 1) << "the pop-up killed and flushed";
  for (int i = 0; i < 60; ++i) {
    draw();
    frame();
  }
  EXPECT_EQ(gGobjAliveCount, 0) << "the pulse done and flushed";
  hudShowDogTagCounter(1, 0, 5.0f, 0.0f);
  ASSERT_NE(hudDogTag(), nullptr);
  gobjKillAll();
  EXPECT_EQ(gHudDogTag, nullptr);
  EXPECT_EQ(hudDogTag(), nullptr);
}

}  // namespace
