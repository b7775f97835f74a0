// Loads the input bytes as a cutscene file (the seeds are our writer's) through the bundle loader
// into the cutscene bin, plays the chain of its registered slots from slot 1 and runs 120 frames
// of the world's object update and reap at 1/60 s, pressing the skip on some. Whatever the bytes,
// nothing may stop the program or read out of bounds.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "camera/cutscene.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "fuzz_support.h"
#include "game/game.h"
#include "game/hooks.h"
#include "render/all.h"
#include "render/appresource.h"
#include "render/object.h"
#include "render/world.h"

namespace {
constexpr int kFrames = 120;
std::vector<uint8_t> gInput;

uint32_t inputSize(const char* name) { return name ? uint32_t(gInput.size()) : 0; }
void inputRead(const char*, void* destination, bool parse) {
  if (destination && !gInput.empty()) std::memcpy(destination, gInput.data(), gInput.size());
  if (parse) allParseChunks();
}
uint32_t noError() { return 0; }
const AllStreamIo kInputBundles = {inputSize, inputRead, noError, noError};

void start() {
  static bool done = false;
  if (done) return;
  done = true;
  fuzz_support::install();
  gameInstallHooks();
  allSetStreamIo(&kInputBundles);
}

// A world pass: the double buffers swap, objects update, the reap runs the scheduled calls.
void pass(bool skip) {
  gMatrixBuffer ^= 1;
  gPrevMatrixBuffer ^= 1;
  gPadPrev = gPadHeld;
  gPadHeld = skip ? (1ull << 15) : 0;
  worldUpdateObjects(gFrameTime);
  worldReapDestroyed();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start();
  if (size == 0 || size > (1u << 20)) return 0;
  gInput.assign(data, data + size);
  gFrameTime = 1.0f / 60.0f;
  gGameScene = worldCreateScene(nullptr);
  try {
    cutsceneLoad("data\\fuzz.cut");
    if (cutsceneIsLoaded()) cutscenePlay(1, cutsceneCountRegistered(), -1, 0.0f, 1, 0);
  } catch (const fuzz_support::Refused&) {
  }
  for (int f = 0; f < kFrames; ++f) {
    try {
      pass(f % 50 == 49);
    } catch (const fuzz_support::Refused&) {
    }
  }
  // Everything goes: the players end, every scene goes, the reaps free them and the file.
  for (CUTSCENE_SLOT& s : gCutsceneSlots)
    if (s.player) {
      s.remaining = 1;
      try {
        objectDestroy(s.player);
      } catch (const fuzz_support::Refused&) {
      }
    }
  for (SCENE* s = gSceneList; s;) s = worldDestroyScene(s);
  for (int f = 0; f < 6; ++f) {
    try {
      pass(false);
    } catch (const fuzz_support::Refused&) {
    }
  }
  gGameScene = nullptr;
  try {
    cutsceneFinish();
  } catch (const fuzz_support::Refused&) {
  }
  allUnloadBin(CUTSCENE_BIN);
  gCutsceneActive = 0;
  gCutsceneHoldsGame = 0;
  resman_clear_all();
  return 0;
}
