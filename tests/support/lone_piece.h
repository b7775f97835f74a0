#pragma once
// A breakable piece without a model, listed in the destructible list of a room id: the room the
// table holds there, or (when that slot is empty) a bare room of its own, put in the table for
// the piece's life. Tests of callers of the blasts see whether a blast reached it.
#include <cstdlib>

#include "collision/room.h"
#include "level/destruct.h"
#include "level/levelobj.h"

namespace test_support {

class LonePiece {
 public:
  LonePiece(int32_t roomId, const xmathVector& centre) : roomId_(roomId) {
    if (!gRoomTable) gRoomTable = gRoomStorageForTests();
    if (!gRoomTable[roomId]) {
      own_.id = int16_t(roomId);
      gRoomTable[roomId] = &own_;
      if (gRoomCount <= roomId) savedCount_ = gRoomCount, gRoomCount = int16_t(roomId + 1);
    }
    object_.kind = DESTRUCT_KIND;
    object_.kindData = &part_;
    part_.partType = DESTRUCT_PIECE;
    part_.typeMask = 2;
    part_.group = part_.part = -1;
    part_.source = -1;
    part_.centre = centre;
    destructAddToRoom(roomId, &object_, nullptr);
  }
  ~LonePiece() {
    destructRemoveFromRoom(&object_);
    if (gRoomTable[roomId_] == &own_) {
      std::free(own_.destructibles);
      gRoomTable[roomId_] = nullptr;
      if (savedCount_ >= 0) gRoomCount = int16_t(savedCount_);
    }
  }
  LonePiece(const LonePiece&) = delete;
  LonePiece& operator=(const LonePiece&) = delete;

  bool broken() const { return part_.state == DESTRUCT_BROKEN; }
  void mend() {
    part_.state = DESTRUCT_INTACT;
    object_.flags = 0;
  }

 private:
  static ROOM** gRoomStorageForTests() {
    static ROOM* table[ROOM_TABLE_SIZE] = {};
    return table;
  }
  int32_t roomId_;
  int32_t savedCount_ = -1;
  ROOM own_;
  LEVEL_OBJECT object_;
  DESTRUCT_PART part_{};
};

}  // namespace test_support
