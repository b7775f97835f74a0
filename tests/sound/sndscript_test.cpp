// Sound scripts: the instructions and their timing, loops, random choices, stops, fades, the
// end of an instance, and the fatal data errors.
#include <map>
#include <set>

#include "script_fixture.h"
#include "render/subtitles.h"
#include "support/calls.h"

namespace sound_test {
namespace {

using Scripts = ScriptTest;

TEST_F(Scripts, InstructionsRunAtTheirTicks) {
  struct Case {
    const char* what;
    std::vector<SNDSCRIPT_INSTRUCTION> script;
    float seconds;
    std::map<uint16_t, std::vector<int>> plays;  // sample -> frames it was requested in
    bool ends;
  } cases[] = {
      {"a PLAY at 0 after a header sounds at the first step",
       {header(SNDSCRIPT_FLAG_EXCLUSIVE), ins("PLAY", 0, 1), ins("END!")}, 1.0f, {{1, {1}}}, true},
      // 60 ticks are 60 / 59.82 s: the first frame at or after 1.003 s is the 61st.
      {"PLAYs at 0 and 60 ticks", {ins("PLAY", 0, 1), ins("PLAY", 60, 2), ins("END!")}, 2.0f, {{1, {1}}, {2, {61}}},
       true},
      // 30 ticks are 0.5015 s; each pass counts from the LOOP that started it.
      {"a LOOP with count 2 runs its body three times",
       {ins("PLAY", 30, 1), ins("LOOP", 0, 0, 0, 2), ins("END!")}, 3.0f, {{1, {31, 62, 93}}}, true},
      {"a LOOP with count 0 repeats without end",
       {ins("PLAY", 30, 1), ins("LOOP", 0, 0, 0, 0), ins("END!")}, 3.0f, {{1, {31, 62, 93, 124, 155}}}, false},
      {"other opcodes are skipped", {ins("XXXX", 500), ins("RPLY", 0, 2), ins("PLAY", 0, 1), ins("END!")}, 0.5f,
       {{1, {1}}}, true},
      {"a PLLP loops its sample and keeps the script alive", {ins("PLLP", 0, 1), ins("END!")}, 2.0f, {{1, {1}}},
       false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    requests.clear();
    frames = 0;
    uint32_t h = sndemit_play_soundscript(make_emitter(40), c.script.data(), 1.0f, __FILE__, __LINE__);
    ASSERT_NE(h, 0u);
    frames_for(c.seconds);
    std::map<uint16_t, std::vector<int>> plays;
    for (const Request& r : requests) plays[r.sample].push_back(r.frame);
    EXPECT_EQ(plays, c.plays);
    EXPECT_EQ(sndscript_is_playing(h), !c.ends);
    sndscript_stop(h, 1);
    frames_for(0.1f);
    EXPECT_FALSE(sndscript_is_playing(h));
  }
}

TEST_F(Scripts, PlayRequestsCarryTheInstructionTheInstanceAndTheEmitter) {
  std::vector<SNDSCRIPT_INSTRUCTION> s = {header(SNDSCRIPT_FLAG_UNSCALED), ins("PLAY", 0, 1, 70, 2),
                                          ins("PLLP", 0, 2, 50), ins("END!")};
  uint32_t e = make_emitter(40);
  uint32_t h = sndemit_play_soundscript(e, s.data(), 0.5f, __FILE__, __LINE__);
  ASSERT_NE(h, 0u);
  sndscript_update_all();
  int found = 0;
  for (const SNDSYS_CHANNEL& ch : gSndChannels) {
    if (!(ch.flags & SNDSYS_IN_USE)) continue;
    ++found;
    EXPECT_EQ(ch.owner, h);
    EXPECT_EQ(ch.flags & SNDSYS_TYPE_MASK, 0x14u);
    EXPECT_TRUE(ch.flags & SNDSYS_UNSCALED);
    EXPECT_FLOAT_EQ(ch.volume_factor, 0.5f);
    EXPECT_FLOAT_EQ(ch.position[2], 3.0f);
    if (ch.sample == 1) {
      EXPECT_EQ(ch.base_volume, 70);
      EXPECT_LE(std::abs(ch.pitch), 200);  // spread 2: within two hundred cents
      EXPECT_FALSE(ch.flags & SNDSYS_LOOPED);
    } else {
      EXPECT_EQ(ch.base_volume, 50);
      EXPECT_EQ(ch.pitch, 0);
      EXPECT_TRUE(ch.flags & SNDSYS_LOOPED);
    }
  }
  EXPECT_EQ(found, 2);
  EXPECT_EQ(sndscript_from_handle(h)->sounding, 2);
  EXPECT_EQ(sndscript_from_handle(h)->looped_count, 1);
}

TEST_F(Scripts, RandomDelayCountsTheFollowingTimesFromItsEnd) {
  std::set<int> starts;
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    ranrot_seed(seed);
    requests.clear();
    frames = 0;
    // Minimum 60 and maximum 120 sixtieths, high byte first.
    std::vector<SNDSCRIPT_INSTRUCTION> s = {ins("RDLY", 0, 0, 0, 60, 0, 120), ins("PLAY", 0, 1), ins("PLAY", 30, 2),
                                            ins("END!")};
    ASSERT_NE(sndemit_play_soundscript(make_emitter(40), s.data(), 1.0f, __FILE__, __LINE__), 0u);
    frames_for(3.0f);
    std::vector<int> a = frames_of(1), b = frames_of(2);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_GE(a[0], 60);
    EXPECT_LE(a[0], 122);
    EXPECT_EQ(b[0] - a[0], 31);  // 30 ticks after the wait ended
    starts.insert(a[0]);
  }
  EXPECT_GT(starts.size(), 2u);  // the delay varies with the random source
}

TEST_F(Scripts, RandomChoiceFollowsTheSeededSource) {
  // RAND with a wait of 6 ticks and three choices; choice k plays sample k + 1.
  std::set<uint16_t> chosen;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    ranrot_seed(seed);
    const int32_t expected = ranrot_int(0, 2);
    ranrot_seed(seed);
    requests.clear();
    frames = 0;
    std::vector<SNDSCRIPT_INSTRUCTION> s = {ins("RAND", 0, 0, 6, 3), ins("RPLY", 0, 1), ins("RPLY", 0, 2),
                                            ins("RPLY", 0, 3), ins("PLAY", 0, 0), ins("END!")};
    ASSERT_NE(sndemit_play_soundscript(make_emitter(40), s.data(), 1.0f, __FILE__, __LINE__), 0u);
    frames_for(0.5f);
    // The wait of 6 ticks (0.1 s) passes first; then the choice and the PLAY after the choices.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].sample, uint16_t(expected + 1));
    EXPECT_EQ(requests[0].frame, 7);
    EXPECT_EQ(requests[1].sample, 0);
    chosen.insert(requests[0].sample);
    sndscript_free_all();
    frames_for(0.1f);
  }
  EXPECT_EQ(chosen.size(), 3u);
}

TEST_F(Scripts, SpeechLinesStartSubtitlesAndStreams) {
  std::vector<SNDSCRIPT_INSTRUCTION> s = {ins("STRM", 0, 1, 100, 0, 0, 0, 300), ins("STRM", 0, 2, 100, 0, 0, 0, 249),
                                          ins("RAND", 0, 0, 0, 1), ins("RSTR", 0, 3, 100, 0, 0, 0, 251),
                                          ins("END!")};
  gSubtitleActive = 0;
  gSubtitles.currentId = -1;
  ASSERT_NE(sndemit_play_soundscript(make_emitter(40), s.data(), 1.0f, __FILE__, __LINE__), 0u);
  frame();
  EXPECT_EQ(gSubtitleActive, 1u);  // 300, then 251 (not 249) started their subtitles
  EXPECT_EQ(gSubtitles.currentId, 251);
  gSubtitleActive = 0;
  ASSERT_EQ(requests.size(), 3u);
  for (const Request& r : requests) EXPECT_TRUE(r.flags & CHANNEL_CTRL_PLAY_STREAM) << r.sample;
}

TEST_F(Scripts, StopModesAndTheEnd) {
  std::vector<SNDSCRIPT_INSTRUCTION> one = {ins("PLAY", 0, 0), ins("PLAY", 120, 1), ins("END!")};
  uint32_t e = make_emitter(40);
  // Mode 0: the long one-shot (4 s) finishes, the later PLAY never comes, then the instance ends.
  uint32_t h = sndemit_play_soundscript(e, one.data(), 1.0f, __FILE__, __LINE__);
  frames_for(0.5f);
  sndscript_stop(h, 0);
  frames_for(3.0f);
  EXPECT_TRUE(sndscript_is_playing(h));
  frames_for(1.0f);
  EXPECT_FALSE(sndscript_is_playing(h));
  EXPECT_TRUE(frames_of(1).empty());
  // Mode 1 ends it at the step after its channels are freed.
  e = make_emitter(40);
  h = sndemit_play_soundscript(e, one.data(), 1.0f, __FILE__, __LINE__);
  frames_for(0.2f);
  sndscript_stop(h, 1);
  frame();  // the stop is carried out
  frame();  // the END! completes
  EXPECT_FALSE(sndscript_is_playing(h));
  // A STOP instruction posts a stop on what the instance sounds.
  std::vector<SNDSCRIPT_INSTRUCTION> cut = {ins("PLAY", 0, 0), ins("STOP", 30), ins("END!")};
  h = sndemit_play_soundscript(make_emitter(40), cut.data(), 1.0f, __FILE__, __LINE__);
  frames_for(0.6f);
  EXPECT_FALSE(sndscript_is_playing(h));
  // A stale handle is harmless.
  sndscript_stop(h, 1);
  sndscript_fade_out(h, 1.0f);
  EXPECT_FALSE(sndscript_is_playing(0));
}

TEST_F(Scripts, FadesMoveTheVolumeAndAFadeOutStopsTheInstance) {
  std::vector<SNDSCRIPT_INSTRUCTION> s = {ins("PLLP", 0, 1), ins("END!")};
  uint32_t h = sndemit_play_soundscript(make_emitter(40), s.data(), 1.0f, __FILE__, __LINE__);
  sndscript_fade_in(h, 1.0f);
  EXPECT_FLOAT_EQ(sndscript_from_handle(h)->volume, 0.0f);
  frames_for(0.5f);
  EXPECT_NEAR(sndscript_from_handle(h)->volume, 0.5f, 0.02f);
  frames_for(0.6f);
  EXPECT_FLOAT_EQ(sndscript_from_handle(h)->volume, 1.0f);
  EXPECT_FALSE(sndscript_from_handle(h)->flags & SNDSCRIPT_FADING_IN);
  sndscript_fade_out(h, 0.5f);
  frames_for(0.25f);
  EXPECT_NEAR(sndscript_from_handle(h)->volume, 0.5f, 0.04f);
  for (const SNDSYS_CHANNEL& ch : gSndChannels)
    if ((ch.flags & SNDSYS_IN_USE) && ch.owner == h) {
      EXPECT_NEAR(ch.volume_factor, 0.5f, 0.04f);
    }
  frames_for(0.4f);
  EXPECT_FALSE(sndscript_is_playing(h));
}

TEST_F(Scripts, OutOfRangePlaysPassSilently) {
  // The emitter's range 1 does not reach the listener at the origin: nothing sounds, and the
  // script reaches its END!, where it waits while it is suspended.
  std::vector<SNDSCRIPT_INSTRUCTION> s = {ins("PLAY", 0, 1), ins("PLAY", 30, 2), ins("END!")};
  uint32_t e = make_emitter(1);
  uint32_t h = sndemit_play_soundscript(e, s.data(), 1.0f, __FILE__, __LINE__);
  frames_for(1.0f);
  EXPECT_TRUE(requests.empty());
  ASSERT_TRUE(sndscript_is_playing(h));
  const SNDSCRIPT* i = sndscript_from_handle(h);
  EXPECT_EQ(i->ip - i->start, 2);
  EXPECT_TRUE(i->flags & SNDSCRIPT_SUSPENDED);
  // Back in range it ends without playing what it passed.
  sndemit_from_handle(e)->radius = 40;
  frames_for(0.1f);
  EXPECT_FALSE(sndscript_is_playing(h));
  EXPECT_TRUE(requests.empty());
}

TEST_F(Scripts, BadScriptsAreFatal) {
  uint32_t e = make_emitter(40);
  std::vector<SNDSCRIPT_INSTRUCTION> longer(66, ins("PLAY", 1000, 1));
  longer.back() = ins("END!");
  EXPECT_FATAL(sndscript_create(longer.data(), e, 0, 1.0f, "a.cpp", 7),
               "sndscript_create: Max instructions with sound script exceeded");
  std::vector<SNDSCRIPT_INSTRUCTION> most(65, ins("PLAY", 1000, 1));
  most.back() = ins("END!");
  uint32_t ok = sndscript_create(most.data(), e, 0, 1.0f, "a.cpp", 8);
  EXPECT_NE(ok, 0u);
  EXPECT_EQ(sndscript_from_handle(ok)->count, 65);
  EXPECT_FATAL(sndscript_create(most.data(), 12345, 0, 1.0f, "b.cpp", 9),
               "sndscript_create: stale emitter_handle. b.cpp line 9");
  EXPECT_FATAL(sndscript_create(nullptr, e, 0, 1.0f, "c.cpp", 10), "sndscript_create: no script_data_p. c.cpp line 10");
  EXPECT_FATAL(sndscript_stop(ok, 3), "Unknown sndscript_stop mode");
  std::vector<SNDSCRIPT_INSTRUCTION> loops(9, ins("PLLP", 0, 1));
  loops.push_back(ins("END!"));
  sndscript_create(loops.data(), e, 0, 1.0f, __FILE__, __LINE__);
  EXPECT_FATAL(sndscript_update_all(), "Max looped samples per sound script exceeded");
  sndscript_free_all();
  std::vector<SNDSCRIPT_INSTRUCTION> rand = {ins("RAND", 0, 0, 0, 2), ins("RPLY", 0, 1), ins("PLAY", 0, 2),
                                             ins("END!")};
  ranrot_seed(1);
  for (int i = 0; i < 8; ++i) {
    sndscript_create(rand.data(), e, 0, 1.0f, __FILE__, __LINE__);
  }
  EXPECT_FATAL(sndscript_update_all(), "SSI_RANDOM didn't find SSI_RNDPLAY or SSI_RNDSTREAM");
}

TEST_F(Scripts, DataLoopsWhenAPllpComesBeforeTheEnd) {
  std::vector<SNDSCRIPT_INSTRUCTION> a = {ins("PLAY"), ins("PLLP"), ins("END!")};
  std::vector<SNDSCRIPT_INSTRUCTION> b = {ins("PLAY"), ins("END!"), ins("PLLP")};
  EXPECT_TRUE(sndscript_data_loops(a.data()));
  EXPECT_FALSE(sndscript_data_loops(b.data()));
  EXPECT_FALSE(sndscript_data_loops(nullptr));
}

}  // namespace
}  // namespace sound_test
