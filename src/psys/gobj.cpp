// The general-object pool (see gobj.h).
#include "psys/gobj.h"

#include <cstdlib>

#include "collision/room.h"
#include "core/platform/vyx/plat.h"
#include "render/object.h"

// Threads the records of a fixed array on two lists: free ones singly linked through next, the
// rest doubly linked with the newest at the head. Allocation moves a record from one to the other
// at once, but a kill only marks and queues it, and the flush does the unlinking. A walk can
// therefore still follow next from a record that its own callback has just killed, which is why
// the flush must not run inside a walk.
gobj gGobjPool[GOBJ_POOL_SIZE];
gobj* gGobjAliveList = nullptr;
int16_t gGobjAliveCount = 0;
gobj* gGobjFreeList = nullptr;
gobj* gGobjKillQueue[GOBJ_POOL_SIZE] = {};
int16_t gGobjKillCount = 0;

namespace {
bool gGobjReady = false;

// An index past the table, an empty slot or a room without a scene object counts as unseen, so
// such objects are skipped, not drawn by default.
bool roomSeen(int16_t room) {
  if (room < 0) return true;
  if (!gRoomTable || room >= gRoomCount) return false;
  const ROOM* r = gRoomTable[room];
  return r && r->sceneObject && r->sceneObject->seenByCameras != 0;
}
}  // namespace

void gobjNoOp(gobj*) {}

void gobjInit() {
  gGobjAliveCount = 0;
  gGobjKillCount = 0;
  gGobjAliveList = nullptr;
  for (int32_t i = 0; i < GOBJ_POOL_SIZE; ++i) {
    gGobjPool[i].next = i + 1 < GOBJ_POOL_SIZE ? &gGobjPool[i + 1] : nullptr;
    gGobjPool[i].prev = nullptr;
    gGobjPool[i].alive = 0;
  }
  gGobjFreeList = &gGobjPool[0];
  gGobjReady = true;
}

gobj* gobjAlloc() {
  if (!gGobjReady) gobjInit();
  gobj* g = gGobjFreeList;
  if (!g) return nullptr;
  // A free record never stays alive; should one be found the pool is left as it is.
  if (!ASSERT(!g->alive, "Gobj already alive")) return nullptr;
  gGobjFreeList = g->next;
  g->prev = nullptr;
  g->next = gGobjAliveList;
  // The old head needs its prev set, because the flush tells the head from a middle record by prev
  // and next alone.
  if (gGobjAliveCount != 0 && gGobjAliveList) gGobjAliveList->prev = g;
  ++gGobjAliveCount;
  gGobjAliveList = g;
  g->update = g->render = g->kill = gobjNoOp;
  g->alive = 1;
  g->type = 0;
  g->room = -1;
  g->userWord = 0;
  g->buffer = nullptr;
  return g;
}

void gobjKill(gobj* g) {
  if (!g) return;
  if (!ASSERT(g->alive, "kill gobj, not alive")) return;
  // The queue holds each killed record once, so it cannot overflow while records are only
  // killed when alive; the check keeps it inside its table all the same.
  if (!ASSERT(gGobjKillCount < GOBJ_POOL_SIZE, "gobj kill queue full")) return;
  // Cleared before the callback, so a kill callback that kills the same object again fails the
  // check above and cannot queue it twice.
  g->alive = 0;
  if (g->kill) g->kill(g);
  if (g->buffer) {
    std::free(g->buffer);
    g->buffer = nullptr;
  }
  gGobjKillQueue[gGobjKillCount++] = g;
}

void gobjFlushKilled() {
  for (int32_t i = 0; i < gGobjKillCount; ++i) {
    gobj* g = gGobjKillQueue[i];
    // Four cases by neighbours: middle, head, tail, sole record. Only the head and the sole record
    // move gGobjAliveList.
    if (g->prev && g->next) {
      g->prev->next = g->next;
      g->next->prev = g->prev;
    } else if (g->next) {
      g->next->prev = nullptr;
      gGobjAliveList = g->next;
    } else if (g->prev) {
      g->prev->next = nullptr;
    } else {
      gGobjAliveList = nullptr;
    }
    g->prev = nullptr;
    g->next = gGobjFreeList;
    gGobjFreeList = g;
    --gGobjAliveCount;
    gGobjKillQueue[i] = nullptr;
  }
  gGobjKillCount = 0;
}

void gobjKillAll() {
  gobjFlushKilled();
  // Killing during the walk is fine because gobjKill leaves next untouched.
  for (gobj* g = gGobjAliveList; g; g = g->next)
    if (g->alive) gobjKill(g);
}

void gobjUpdateAll() {
  for (gobj* g = gGobjAliveList; g; g = g->next)
    if (g->alive && g->update) g->update(g);
}

void gobjRenderAll() {
  for (gobj* g = gGobjAliveList; g; g = g->next)
    if (g->alive && g->render && roomSeen(g->room)) g->render(g);
}

void gobjFindByType(int32_t type, GOBJ_LIST* out) {
  if (!out) return;
  out->count = 0;
  for (gobj* g = gGobjAliveList; g; g = g->next) {
    if (!g->alive || g->type != type) continue;
    // Tested before the store, so exactly ten matches fill the list without a message.
    if (out->count == GOBJ_LIST_SIZE) {
      plat_debug_printf("Too many gobj types\n");
      return;
    }
    out->objects[out->count++] = g;
  }
}
