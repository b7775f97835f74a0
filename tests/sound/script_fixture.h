#pragma once
// Sound scripts on emitters over the channel system, on the loopback device: a bank in slot 0
// with one long sample (0) and short ones (1 to 3), frames stepped in the main loop's order at
// 1/60 s of world time each, and the channel requests each frame made.
#include <vector>

#include "core/pending.h"
#include "core/ranrot.h"
#include "sound_fixture.h"

namespace sound_test {

inline SNDSCRIPT_INSTRUCTION ins(const char (&code)[5], int32_t time = 0, uint16_t sample = 0, uint8_t b12 = 100,
                                 uint8_t b13 = 0, uint8_t b14 = 0, uint8_t b15 = 0, uint32_t text = 0) {
  SNDSCRIPT_INSTRUCTION in{};
  in.time = time;
  in.opcode = sndscript_opcode(code);
  in.sample = sample;
  in.bank = 0;
  in.volume = b12;
  in.pitch_spread = b13;
  in.extra[0] = b14;
  in.extra[1] = b15;
  in.text_id = text;
  return in;
}
inline SNDSCRIPT_INSTRUCTION header(uint32_t flags, uint8_t limit = 0, uint8_t delay = 0) {
  SNDSCRIPT_INSTRUCTION in = ins("FLAG", int32_t(flags), 0, limit, 0, delay, 0);
  return in;
}

struct Request {
  int frame;
  uint16_t sample;
  uint32_t flags;
  uint32_t owner;
};

class ScriptTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    gWorldTime = 0.0f;
    gFieldsPerSecond = 59.82f;
    gTotalFrameCount = 1000;
    add_wav("long.wav", kRate * 4);
    for (const char* n : {"s1.wav", "s2.wav", "s3.wav"}) add_wav(n, kRate / 20);
    SNDBANK& b = gSndBanks[0];
    b.in_use = 1;
    b.sample_count = 4;
    b.sample_handles.clear();
    for (const char* n : {"long.wav", "s1.wav", "s2.wav", "s3.wav"})
      b.sample_handles.push_back(SoundAPI_LoadWav(n, SOUNDAPI_TYPE_3D, SOUNDAPI_LOAD_MULTI, 4));
    sndsys_update();  // the listener: no camera, so at the origin
    pending::clear();
    requests.clear();
    frames = 0;
  }
  // One frame in the main loop's order.
  void frame() {
    ++frames;
    gWorldTime += 1.0f / 60.0f;
    ++gTotalFrameCount;
    sndemit_update_all();
    sndscript_update_all();
    for (const SNDSYS_CHANNEL& ch : gSndChannels)
      if ((ch.flags & SNDSYS_IN_USE) && (ch.flags & (CHANNEL_CTRL_PLAY | CHANNEL_CTRL_PLAY_STREAM)))
        requests.push_back({frames, ch.sample, ch.flags, ch.owner});
    sndsys_update();
    dsound8_host::render(kRate / 60);
    snddrv_poll_channels();
  }
  void frames_for(float seconds) {
    int n = int(seconds * 60.0f + 0.5f);
    for (int i = 0; i < n; ++i) frame();
  }
  std::vector<int> frames_of(uint16_t sample) const {
    std::vector<int> out;
    for (const Request& r : requests)
      if (r.sample == sample) out.push_back(r.frame);
    return out;
  }
  std::vector<Request> requests;
  int frames = 0;
};

}  // namespace sound_test
