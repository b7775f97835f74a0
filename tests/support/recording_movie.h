#pragma once
// A movie player whose operations record their names (core/pending.h) instead of playing, for
// tests of the code that drives the player.
#include "core/pending.h"
#include "pc/binkmovie.h"

namespace test_support {
struct RecordingMovie : BinkMovie {
  int32_t Play(const char*, int32_t, uint32_t, uint32_t, uint32_t) override {
    pending::record("BinkMovie::Play");
    return 0;
  }
  int32_t Update() override {
    pending::record("BinkMovie::Update");
    return 2;
  }
};
}  // namespace test_support
