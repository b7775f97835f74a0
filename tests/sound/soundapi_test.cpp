// The sound wrapper: tables, instances, status, 3-D calls, failures.
#include "sound_fixture.h"

namespace sound_test {
namespace {

using SoundApi = SoundTest;

// Finds the table entry for the handle and gives one of its buffers, ignoring any instance number
// in the handle itself. The result is null when there is no entry, no buffer array, or the
// instance is not below the sound's count. The tests dereference it unchecked, so pass a loaded
// sound. No reference is added, so a caller must not release the pointer.
IDirectSoundBuffer8* buffer(SOUNDAPI_HANDLE h, uint32_t instance) {
  SOUNDAPI_SOUND* s = SoundAPI_DecodeHandle(h, nullptr, nullptr, nullptr);
  return s && s->buffers && instance < uint32_t(s->count) ? s->buffers[instance] : nullptr;
}

// Reads the 3-D settings back from the buffer itself, so a test sees what really reached it. If
// the interface is refused, the expectation fails and the structure comes back zero apart from its
// size.
DS3DBUFFER params3d(SOUNDAPI_HANDLE h, uint32_t instance) {
  IDirectSound3DBuffer8* b3 = nullptr;
  DS3DBUFFER p{};
  // DirectSound requires the size to be filled in before GetAllParameters will accept the
  // structure.
  p.dwSize = sizeof p;
  EXPECT_EQ(buffer(h, instance)->QueryInterface(IID_IDirectSound3DBuffer8, reinterpret_cast<void**>(&b3)), DS_OK);
  if (b3) {
    b3->GetAllParameters(&p);
    b3->Release();
  }
  return p;
}

// The instance sits in the top byte, the type in the next and the index in the low 16 bits.
// Oversized values are cut, not refused: index 0x12345 becomes 0x2345 and instance 0x102 becomes
// 0x02, giving 0x02022345.
TEST_F(SoundApi, HandlesPackIndexTypeAndInstance) {
  struct Case {
    uint32_t index, type, instance;
    SOUNDAPI_HANDLE handle;
    bool entry;  // a table entry exists for it
  } cases[] = {{5, 1, 255, 0xFF010005u, true},
               {0x12345, 2, 0x102, 0x02022345u, false},  // index beyond the table
               {0xFF, 2, 0, 0x000200FFu, true},
               {0, 3, 0, 0x00030000u, false}};  // no table of type 3
  for (const Case& c : cases) {
    EXPECT_EQ(SoundAPI_MakeHandle(c.index, c.type, c.instance), c.handle);
    uint32_t i, t, n;
    // The three parts are expected even when no entry exists, so a null result does not mean they
    // were left unset.
    SOUNDAPI_SOUND* s = SoundAPI_DecodeHandle(c.handle, &i, &t, &n);
    EXPECT_EQ(i, c.index & 0xFFFF);
    EXPECT_EQ(t, c.type & 0xFF);
    EXPECT_EQ(n, c.instance & 0xFF);
    EXPECT_EQ(s != nullptr, c.entry);
  }
}

TEST_F(SoundApi, TheTableHolds256SoundsOfEachType) {
  add_wav("a.wav", 100);
  SOUNDAPI_HANDLE first = 0;
  for (int i = 0; i < 256; ++i) {
    SOUNDAPI_HANDLE h = SoundAPI_LoadWav("a.wav", SOUNDAPI_TYPE_2D, SOUNDAPI_LOAD_SINGLE, 1);
    // A load answers with instance 255, which stands for the whole sound. ASSERT stops at the
    // first wrong index, because the checks below need a table that is exactly full.
    ASSERT_EQ(h, SoundAPI_MakeHandle(uint32_t(i), 1, 255));
    if (i == 0) first = h;
  }
  EXPECT_EQ(SoundAPI_LoadWav("a.wav", SOUNDAPI_TYPE_2D, SOUNDAPI_LOAD_SINGLE, 1), SOUNDAPI_BAD_HANDLE);
  EXPECT_TRUE(printed("\t\tDSERROR! Too many sound effects, a.wav\r\n"));
  // The other table is separate, a third type has none.
  EXPECT_EQ(SoundAPI_LoadWav("a.wav", SOUNDAPI_TYPE_3D, SOUNDAPI_LOAD_SINGLE, 1), SoundAPI_MakeHandle(0, 2, 255));
  EXPECT_EQ(SoundAPI_LoadWav("a.wav", 3, SOUNDAPI_LOAD_SINGLE, 1), SOUNDAPI_BAD_HANDLE);
  // A freed index is the next one used.
  SoundAPI_Free(SoundAPI_MakeHandle(17, 1, 255));
  // Every other index is still taken, so 17 is the only one this load could get.
  EXPECT_EQ(SoundAPI_LoadWav("a.wav", SOUNDAPI_TYPE_2D, SOUNDAPI_LOAD_SINGLE, 1), SoundAPI_MakeHandle(17, 1, 255));
  EXPECT_NE(first, 0u);
}

TEST_F(SoundApi, MissingWavLeavesTheEntryFree) {
  EXPECT_EQ(SoundAPI_LoadWav("none.wav", SOUNDAPI_TYPE_2D, SOUNDAPI_LOAD_SINGLE, 1), SOUNDAPI_BAD_HANDLE);
  EXPECT_TRUE(printed("\t\tDSERROR! Unable to load WAV file none.wav!\r\n"));
  add_wav("a.wav", 100);
  // Index 0 shows that the failed load used up no entry.
  EXPECT_EQ(SoundAPI_LoadWav("a.wav", SOUNDAPI_TYPE_2D, SOUNDAPI_LOAD_SINGLE, 1), SoundAPI_MakeHandle(0, 1, 255));
}

TEST_F(SoundApi, BusyInstancesRestartTheOneNearestItsEnd) {
  add_wav("multi.wav", kRate);  // one second
  SOUNDAPI_HANDLE h = SoundAPI_LoadWav("multi.wav", SOUNDAPI_TYPE_2D, SOUNDAPI_LOAD_MULTI, 3);
  // Play returns the handle of the instance it started, and the shift leaves just the instance
  // byte.
  EXPECT_EQ(SoundAPI_Play(h, 0) >> 24, 0u);
  dsound8_host::render(4000);
  EXPECT_EQ(SoundAPI_Play(h, 0) >> 24, 1u);
  dsound8_host::render(2000);
  EXPECT_EQ(SoundAPI_Play(h, 0) >> 24, 2u);
  dsound8_host::render(1000);
  // All three busy: instance 0 is furthest into its data and restarts from the beginning.
  EXPECT_EQ(SoundAPI_Play(h, 0) >> 24, 0u);
  DWORD cursor = 1;
  buffer(h, 0)->GetCurrentPosition(&cursor, nullptr);
  // The cursor counts bytes, two to a frame here. Without a restart it would stand near 14000.
  EXPECT_LT(cursor, 100u);
  EXPECT_EQ(SoundAPI_GetStatus(SoundAPI_MakeHandle(0, 1, 1)), SOUNDAPI_STATUS_PLAYING);
  // One idle instance takes the next play; the others keep playing.
  SoundAPI_Stop(SoundAPI_MakeHandle(0, 1, 1));
  EXPECT_EQ(SoundAPI_Play(h, 0) >> 24, 1u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(SoundAPI_GetStatus(SoundAPI_MakeHandle(0, 1, i)), SOUNDAPI_STATUS_PLAYING);
  // A single-instance sound always uses instance 0.
  SOUNDAPI_HANDLE one = SoundAPI_LoadWav("multi.wav", SOUNDAPI_TYPE_2D, SOUNDAPI_LOAD_SINGLE, 1);
  EXPECT_EQ(SoundAPI_Play(one, 1), SoundAPI_MakeHandle(1, 1, 0));
  EXPECT_EQ(SoundAPI_Play(one, 1), SoundAPI_MakeHandle(1, 1, 0));
}

TEST_F(SoundApi, StopActsOnOneInstanceOrAll) {
  add_wav("multi.wav", kRate);
  SOUNDAPI_HANDLE h = SoundAPI_LoadWav("multi.wav", SOUNDAPI_TYPE_2D, SOUNDAPI_LOAD_MULTI, 3);
  // Each play finds the earlier instances busy and takes the next one. Looping keeps them from
  // ending by themselves, so a stopped status can come only from SoundAPI_Stop.
  for (int i = 0; i < 3; ++i) SoundAPI_Play(h, 1);
  SoundAPI_Stop(SoundAPI_MakeHandle(0, 1, 2));
  EXPECT_EQ(SoundAPI_GetStatus(SoundAPI_MakeHandle(0, 1, 0)), SOUNDAPI_STATUS_LOOPING);
  EXPECT_EQ(SoundAPI_GetStatus(SoundAPI_MakeHandle(0, 1, 1)), SOUNDAPI_STATUS_LOOPING);
  EXPECT_EQ(SoundAPI_GetStatus(SoundAPI_MakeHandle(0, 1, 2)), SOUNDAPI_STATUS_STOPPED);
  // This handle carries instance 255, which addresses all the instances at once.
  SoundAPI_Stop(h);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(SoundAPI_GetStatus(SoundAPI_MakeHandle(0, 1, i)), SOUNDAPI_STATUS_STOPPED);
}

TEST_F(SoundApi, StatusCodes) {
  add_wav("a.wav", 1000);
  SOUNDAPI_HANDLE h = SoundAPI_LoadWav("a.wav", SOUNDAPI_TYPE_2D, SOUNDAPI_LOAD_SINGLE, 1);
  EXPECT_EQ(SoundAPI_GetStatus(SoundAPI_MakeHandle(0, 5, 0)), SOUNDAPI_STATUS_NONE);  // no table
  EXPECT_EQ(SoundAPI_GetStatus(SoundAPI_MakeHandle(9, 1, 0)), SOUNDAPI_STATUS_NONE);  // not loaded
  // The sound is loaded but has one instance, so number 4 gives a different status from a missing
  // sound.
  EXPECT_EQ(SoundAPI_GetStatus(SoundAPI_MakeHandle(0, 1, 4)), SOUNDAPI_STATUS_NO_BUFFER);
  EXPECT_EQ(SoundAPI_GetStatus(h), SOUNDAPI_STATUS_STOPPED);  // 255 reads instance 0
  SoundAPI_Play(h, 0);
  EXPECT_EQ(SoundAPI_GetStatus(h), SOUNDAPI_STATUS_PLAYING);
  // The only instance is still playing, so this play reuses it and turns it into a looping one.
  SoundAPI_Play(h, 1);
  EXPECT_EQ(SoundAPI_GetStatus(h), SOUNDAPI_STATUS_LOOPING);
}

TEST_F(SoundApi, PlayingWhatIsNotThere) {
  EXPECT_EQ(SoundAPI_Play(SOUNDAPI_BAD_HANDLE, 0), 0u);
  // A well-formed handle with nothing loaded comes back unchanged and a message is printed,
  // whereas the bad handle gives 0.
  EXPECT_EQ(SoundAPI_Play(SoundAPI_MakeHandle(3, 2, 255), 0), SoundAPI_MakeHandle(3, 2, 255));
  EXPECT_TRUE(printed("\t\tDSERROR! Sound type(2)index(3) not loaded!\r\n"));
}

TEST_F(SoundApi, PanOnlyOn2DAnd3DCallsOnlyOn3D) {
  add_wav("a.wav", 1000);
  SOUNDAPI_HANDLE h2 = SoundAPI_LoadWav("a.wav", SOUNDAPI_TYPE_2D, SOUNDAPI_LOAD_MULTI, 2);
  SOUNDAPI_HANDLE h3 = SoundAPI_LoadWav("a.wav", SOUNDAPI_TYPE_3D, SOUNDAPI_LOAD_SINGLE, 1);
  SoundAPI_Set(h2, SOUNDAPI_PAN, -500);  // every instance
  // A refused buffer call would end in the exit hook, which throws and fails the test here.
  SoundAPI_Set(h3, SOUNDAPI_PAN, -500);  // nothing: no error from the buffer either
  LONG pan = 0;
  for (uint32_t i = 0; i < 2; ++i) {
    buffer(h2, i)->GetPan(&pan);
    EXPECT_EQ(pan, -500);
  }
  SoundAPI_Set(h3, SOUNDAPI_VOLUME, -300);
  LONG volume = 0;
  buffer(h3, 0)->GetVolume(&volume);
  EXPECT_EQ(volume, -300);
  SoundAPI_Set(h3, SOUNDAPI_FREQUENCY, 11025);
  DWORD freq = 0;
  buffer(h3, 0)->GetFrequency(&freq);
  EXPECT_EQ(freq, 11025u);

  SoundAPI_Set3DDistances(h3, 5.0f, 100.0f);
  SoundAPI_Set3DParam(h3, SOUNDAPI_3D_POSITION, 1, 2, 3, 0);
  // The last argument carries whole numbers as unsigned bits; -600 must come back as a signed
  // value.
  SoundAPI_Set3DParam(h3, SOUNDAPI_3D_CONE_OUTSIDE_VOLUME, 0, 0, 0, uint32_t(-600));
  SoundAPI_Set3DParam(h3, 99, 7, 7, 7, 7);  // changes nothing
  DS3DBUFFER p = params3d(h3, 0);
  EXPECT_EQ(p.flMinDistance, 5.0f);
  EXPECT_EQ(p.flMaxDistance, 100.0f);
  EXPECT_EQ(p.vPosition.x, 1.0f);
  EXPECT_EQ(p.vPosition.y, 2.0f);
  EXPECT_EQ(p.vPosition.z, 3.0f);
  EXPECT_EQ(p.lConeOutsideVolume, -600);
  EXPECT_EQ(p.dwMode, DS3DMODE_NORMAL);
  // The 3-D calls on a 2-D sound do nothing (a 2-D buffer has no 3-D side to ask for).
  SoundAPI_Set3DDistances(h2, 5.0f, 100.0f);
  SoundAPI_Set3DParam(h2, SOUNDAPI_3D_POSITION, 1, 2, 3, 0);
  EXPECT_FALSE(printed("DS Error"));
}

TEST_F(SoundApi, LostBufferIsRestoredAndLockedAgain) {
  add_wav("a.wav", 1000);
  // Set before the load, because the load creates the buffers and fills them.
  dsound8_host::set_new_buffers_lost(true);
  int before = dsound8_host::restore_count();
  SOUNDAPI_HANDLE h = SoundAPI_LoadWav("a.wav", SOUNDAPI_TYPE_2D, SOUNDAPI_LOAD_MULTI, 2);
  dsound8_host::set_new_buffers_lost(false);
  // Two instances mean two buffers, each restored once.
  EXPECT_EQ(dsound8_host::restore_count(), before + 2);
  EXPECT_FALSE(printed("DS Error"));
  // The data went in: the buffer sounds.
  SoundAPI_Set(h, SOUNDAPI_VOLUME, 0);
  SoundAPI_Play(h, 0);
  // The tone's level of 16384 is half of 16-bit full scale, so 0.3 leaves a margin while silence
  // would fail. The 1000 frames outlast the 800 rendered.
  EXPECT_GT(level(dsound8_host::render(800), 0), 0.3);
}

TEST_F(SoundApi, FailedCallPrintsItsErrorAndEnds) {
  add_wav("a.wav", 1000);
  SOUNDAPI_HANDLE h = SoundAPI_LoadWav("a.wav", SOUNDAPI_TYPE_2D, SOUNDAPI_LOAD_SINGLE, 1);
  try {
    // DirectSound volumes run from -10000 to 0, in hundredths of a decibel.
    SoundAPI_Set(h, SOUNDAPI_VOLUME, 5);  // above full volume: refused
    ADD_FAILURE() << "no exit";
  } catch (const ExitCalled& e) {
    // Failure codes have the top bit set, so the signed exit code is compared as unsigned.
    EXPECT_EQ(uint32_t(e.code), 0x80070057u);
  }
  ASSERT_FALSE(debug_lines().empty());
  const std::string& line = debug_lines().back();
  // Searching backwards from position 0 tests for a prefix. The source line number that follows is
  // left unchecked, so edits to soundapi.cpp do not break the test.
  EXPECT_EQ(line.rfind("DS Error: [soundapi.cpp], line ", 0), 0u) << line;
  EXPECT_NE(line.find(": DSERR_INVALIDPARAM: An invalid parameter was passed to the returning function. (80070057)\r\n"),
            std::string::npos)
      << line;
  // A success with information is printed and goes on.
  SoundAPI_CheckResult(DS_NO_VIRTUALIZATION, "x.cpp", 7);
  // 0x0878000a has its top bit clear, so it counts as success and no exit is thrown.
  EXPECT_EQ(debug_lines().back(),
            "DS Error: [x.cpp], line 7: DS_NO_VIRTUALIZATION: The buffer was created, but another 3-D algorithm was "
            "substituted. (0878000a)\r\n");
  EXPECT_STREQ(SoundAPI_ResultText(HRESULT(0x88780096u)),
               "DSERR_BUFFERLOST: The buffer memory has been lost and must be restored.");
  EXPECT_STREQ(SoundAPI_ResultText(12345), "Unknown");
}

}  // namespace
}  // namespace sound_test
