#pragma once
// General objects: a fixed pool of 128 small records that any gameplay module creates to run
// code every world frame (update) and every draw pass (render), with a kill callback, a kind
// number, a room that gates drawing, nine 32-bit user words and one owned heap block. Kills are
// deferred: a killed record keeps its place on the alive list (alive 0) until the one flush per
// game frame, so callbacks may kill objects (their own or others) while a walk is on the list.
// Main thread only; nothing is allocated at run time.
#include <cstdint>

struct gobj;
using GOBJ_CALLBACK = void (*)(gobj* object);

struct gobj {
  uint8_t alive = 0;       // 1 from allocation until the object is killed
  int8_t type = 0;         // the creating module's kind number; 0 after allocation
  int16_t room = -1;       // room whose visibility gates render; negative: always drawn
  uint32_t userWord = 0;   // the creator's; 0 after allocation
  GOBJ_CALLBACK update = nullptr;
  GOBJ_CALLBACK render = nullptr;
  GOBJ_CALLBACK kill = nullptr;
  gobj* prev = nullptr;    // previous on the alive list (none at the head)
  gobj* next = nullptr;    // next on the alive list, or on the free list
  uint32_t user[9] = {};   // the creator's; not cleared by allocation. A pointer goes in the buffer.
  void* buffer = nullptr;  // a block from the general heap (std::malloc); freed at the kill
};

constexpr int32_t GOBJ_POOL_SIZE = 128;
constexpr int32_t GOBJ_LIST_SIZE = 10;

// What gobjFindByType fills: the newest matches first, at most 10.
struct GOBJ_LIST {
  gobj* objects[GOBJ_LIST_SIZE] = {};
  int32_t count = 0;
};

extern gobj gGobjPool[GOBJ_POOL_SIZE];
extern gobj* gGobjAliveList;  // newest first; modules walk it by next links for their own kinds
extern int16_t gGobjAliveCount;  // killed but not yet flushed records included
extern gobj* gGobjFreeList;
extern gobj* gGobjKillQueue[GOBJ_POOL_SIZE];
extern int16_t gGobjKillCount;

// Every record free, the lists and the queue empty (mission start). A pool never initialised
// is initialised by its first allocation.
void gobjInit();
// A fresh object (all three callbacks gobjNoOp, type 0, room -1, user word 0, no buffer), or
// null when all 128 are in use. A free record marked alive fails the check "Gobj already alive"
// and is refused.
gobj* gobjAlloc();
// Kills an alive object: alive cleared, its kill callback run (the buffer still there), the
// buffer freed, the record queued for the flush. An object not alive fails the check "kill
// gobj, not alive" and nothing is done.
void gobjKill(gobj* object);
// Unlinks every queued object in queue order and returns it to the free list (once a frame).
void gobjFlushKilled();
// Flushes, then kills every alive object (level shutdown); those stay queued until the next
// gobjInit or flush.
void gobjKillAll();
// Runs update for every alive object, newest first; one created during the walk waits for the
// next frame, one killed before the walk reaches it is skipped.
void gobjUpdateAll();
// Runs render for every alive object whose room is negative, or is in the room table and seen
// by a camera this frame.
void gobjRenderAll();
// Fills out with the alive objects of the type, newest first; an eleventh match writes "Too
// many gobj types\n" to the debug output and the walk stops.
void gobjFindByType(int32_t type, GOBJ_LIST* out);
void gobjNoOp(gobj* object);
