// The sound wrapper over the sound-output stand-in: tables of loaded sounds and their buffers.
#include "sound/soundapi.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/platform/vyx/plat.h"
#include "host/win32.h"
#include "sound/sndfile.h"

namespace {

// Wraps DirectSound behind integer handles. Each handle packs a table index, a sound type and an
// instance number, and the calls decode it to reach a slot that owns one or more buffers with the
// same samples. SoundAPI_Init must run before loading; SoundAPI_LoadWav returns a handle naming no
// particular instance, and SoundAPI_Play picks one and returns a handle to it for later changes.
// Results of DirectSound calls pass through a common check that logs anything but plain success
// and ends the process on failure.
SOUNDAPI_SOUND gTables[2][SOUNDAPI_MAX_SOUNDS];
IDirectSound8* gDirectSound = nullptr;
DWORD gSpeakerConfig = 0;
IDirectSoundBuffer8* gPrimary = nullptr;
IDirectSound3DListener8* gListener = nullptr;
DS3DLISTENER gListenerParams{};
SoundApiSink gSink = nullptr;
SoundApiExit gExitHook = nullptr;

// Cuts the directories off the source path so the error log shows the bare file name.
const char* file_name() {
  const char* f = __FILE__;
  const char* slash = std::strrchr(f, '/');
  return slash ? slash + 1 : f;
}

// Every call's result goes through here with the line it was made on.
#define DS_CHECK(expr)                                                  \
  do {                                                                  \
    HRESULT ds_result_ = (expr);                                        \
    if (ds_result_ != DS_OK) SoundAPI_CheckResult(ds_result_, file_name(), __LINE__); \
  } while (0)

// An unknown type gets capacity 0, so index checks fail before type - 1 is used as a table
// subscript; type 0 would otherwise reach row -1.
uint32_t table_capacity(uint32_t type) {
  return type == SOUNDAPI_TYPE_2D || type == SOUNDAPI_TYPE_3D ? uint32_t(SOUNDAPI_MAX_SOUNDS) : 0;
}

// Null covers an empty slot, an instance past the count and a buffer that could not be created, so
// callers need a single test.
IDirectSoundBuffer8* buffer_of(SOUNDAPI_SOUND* s, uint32_t instance) {
  if (!s || !s->buffers || instance >= uint32_t(s->count)) return nullptr;
  return s->buffers[instance];
}

// A multi-instance sound plays on the first idle buffer, or else restarts the one nearest its end.
uint32_t choose_instance(SOUNDAPI_SOUND* s) {
  // With cursors at 100, 900 and 400 and none idle, instance 1 is chosen: it has the least left to
  // play, so cutting it off loses the least.
  uint32_t best = 0;
  DWORD best_cursor = 0;
  for (int32_t i = 0; i < s->count; ++i) {
    DWORD status = 0;
    DS_CHECK(s->buffers[i]->GetStatus(&status));
    if (!(status & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING))) return uint32_t(i);
    DWORD cursor = 0;
    DS_CHECK(s->buffers[i]->GetCurrentPosition(&cursor, nullptr));
    if (i == 0 || cursor > best_cursor) {
      best = uint32_t(i);
      best_cursor = cursor;
    }
  }
  return best;
}

}  // namespace

void SoundAPI_SetDebugSink(SoundApiSink sink) { gSink = sink; }
void SoundAPI_SetExitHook(SoundApiExit hook) { gExitHook = hook; }

void SoundAPI_DebugPrintf(const char* format, ...) {
  // Longer messages are cut to 511 characters and a terminator by vsnprintf.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (gSink)
    gSink(text);
  else
    OutputDebugString(text);
}

const char* SoundAPI_ResultText(HRESULT result) {
  // Compared as unsigned because failure codes have the top bit set and would be negative as a
  // signed HRESULT.
  switch (uint32_t(result)) {
    case 0x00000000: return "DS_OK: The method succeeded.";
    case 0x0878000A: return "DS_NO_VIRTUALIZATION: The buffer was created, but another 3-D algorithm was substituted.";
    case 0x08780014: return "DS_INCOMPLETE: The method succeeded, but not all the optional effects were obtained.";
    case 0x80004002: return "DSERR_NOINTERFACE: The requested COM interface is not available.";
    case 0x80004005: return "DSERR_GENERIC: An undetermined error occurred inside the DirectSound subsystem.";
    case 0x80040110: return "DSERR_NOAGGREGATION: The object does not support aggregation.";
    case 0x80070005: return "DSERR_ACCESSDENIED: The request failed because access was denied.";
    case 0x8007000E:
      return "DSERR_OUTOFMEMORY: The DirectSound subsystem could not allocate sufficient memory to complete the "
             "caller's request.";
    case 0x80070057: return "DSERR_INVALIDPARAM: An invalid parameter was passed to the returning function.";
    case 0x8878000A:
      return "DSERR_ALLOCATED: The request failed because resources, such as a priority level, were already in "
             "use by another caller.";
    case 0x8878001E:
      return "DSERR_CONTROLUNAVAIL: The buffer control (volume, pan, and so on) requested by the caller is not "
             "available.";
    case 0x88780032: return "DSERR_INVALIDCALL: This function is not valid for the current state of this object.";
    case 0x88780046:
      return "DSERR_PRIOLEVELNEEDED: The caller does not have the priority level required for the function to "
             "succeed.";
    case 0x88780064: return "DSERR_BADFORMAT: The specified wave format is not supported.";
    case 0x88780078:
      return "DSERR_NODRIVER: No sound driver is available for use, or the given GUID is not a valid DirectSound "
             "device ID.";
    case 0x88780082: return "DSERR_ALREADYINITIALIZED: The object is already initialized.";
    case 0x88780096: return "DSERR_BUFFERLOST: The buffer memory has been lost and must be restored.";
    case 0x887800A0:
      return "DSERR_OTHERAPPHASPRIO: Another application has a higher priority level, preventing this call from "
             "succeeding.";
    case 0x887800AA:
      return "DSERR_UNINITIALIZED: The IDirectSound8::Initialize method has not been called or has not been "
             "called successfully before other methods were called.";
    case 0x887800B4: return "DSERR_BUFFERTOOSMALL: The buffer size is not great enough to enable effects processing.";
    case 0x887800BE:
      return "DSERR_DS8_REQUIRED: A DirectSound object of class CLSID_DirectSound8 or later is required for the "
             "requested functionality. For more information, see IDirectSound8.";
    case 0x88781161: return "DSERR_OBJECTNOTFOUND: The requested object was not found.";
    default: return "Unknown";
  }
}

void SoundAPI_CheckResult(HRESULT result, const char* file, int32_t line) {
  if (result == DS_OK) return;
  SoundAPI_DebugPrintf("DS Error: [%s], line %d: %s (%08x)\r\n", file, line, SoundAPI_ResultText(result),
                       uint32_t(result));
  // Negative results are failures and end the process; positive ones such as DS_NO_VIRTUALIZATION
  // are successes with a remark and are just logged. The hook runs first, while the program is
  // still intact, and the flush pushes out buffered output before exit.
  if (result < 0) {
    if (gExitHook) gExitHook(result);
    std::fflush(nullptr);
    std::exit(result);
  }
}

SOUNDAPI_HANDLE SoundAPI_MakeHandle(uint32_t index, uint32_t type, uint32_t instance) {
  // Index 5, type 2, instance 255 gives 0xFF020005. Wider values are masked, so they cannot spill
  // into a neighbouring field.
  return (index & 0xFFFF) | ((type & 0xFF) << 16) | ((instance & 0xFF) << 24);
}

SOUNDAPI_SOUND* SoundAPI_DecodeHandle(SOUNDAPI_HANDLE handle, uint32_t* index, uint32_t* type, uint32_t* instance) {
  // The parts are written out before the range check, so a caller has them even when null is
  // returned. SoundAPI_Play relies on this to tell a bad type from an empty slot.
  uint32_t i = handle & 0xFFFF, t = (handle >> 16) & 0xFF, n = handle >> 24;
  if (index) *index = i;
  if (type) *type = t;
  if (instance) *instance = n;
  if (i >= table_capacity(t)) return nullptr;
  // Types count from 1 and table rows from 0. The slot returned may be empty, so callers also test
  // its buffers pointer.
  return &gTables[t - 1][i];
}

// Opens the device, then the primary buffer, then the listener, since each is obtained from the
// one before. If the device or the primary buffer is missing, the rest is skipped.
void SoundAPI_Init(void* window, int32_t exclusive) {
  DS_CHECK(DirectSoundCreate8(nullptr, &gDirectSound, nullptr));
  if (!gDirectSound) return;
  DSCAPS caps{};
  caps.dwSize = sizeof caps;
  DS_CHECK(gDirectSound->GetCaps(&caps));
  // Kept for SoundAPI_LoadWav, which chooses the 3-D algorithm by it.
  DS_CHECK(gDirectSound->GetSpeakerConfig(&gSpeakerConfig));
  DS_CHECK(gDirectSound->SetCooperativeLevel(window, exclusive ? DSSCL_EXCLUSIVE : DSSCL_NORMAL));
  // Clears the slots without releasing any buffers, so sounds must be loaded after this and not
  // before.
  std::memset(gTables, 0, sizeof gTables);

  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  // The listener interface can only be obtained from a primary buffer made with 3-D control.
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
  DS_CHECK(gDirectSound->CreateSoundBuffer(&desc, &gPrimary, nullptr));
  if (!gPrimary) return;
  // A looping primary buffer keeps the mixer running between sounds, so it need not stop and
  // restart around each one.
  DS_CHECK(gPrimary->Play(0, 0, DSBPLAY_LOOPING));

  DS_CHECK(gPrimary->QueryInterface(IID_IDirectSound3DListener8, reinterpret_cast<void**>(&gListener)));
  if (gListener) {
    gListenerParams = DS3DLISTENER{};
    // DirectSound checks this size field, so it must be set before the structure is passed in.
    gListenerParams.dwSize = sizeof gListenerParams;
    DS_CHECK(gListener->GetAllParameters(&gListenerParams));
    // One unit of distance equals one metre. The other settings keep the values just read.
    gListenerParams.flDistanceFactor = 1.0f;
    gListenerParams.vPosition = {0.0f, 0.0f, 0.0f};
    DS_CHECK(gListener->SetAllParameters(&gListenerParams, DS3D_IMMEDIATE));
  }
  SoundAPI_Update();
}

void SoundAPI_Release() {
  for (auto& table : gTables) {
    for (SOUNDAPI_SOUND& s : table) {
      if (!s.buffers) continue;
      for (int32_t i = 0; i < s.count; ++i) {
        if (!s.buffers[i]) continue;
        // Once for the plain interface and once for the version 8 interface, matching the two
        // references taken at load.
        s.buffers[i]->Release();
        s.buffers[i]->Release();
      }
      delete[] s.buffers;
      s = SOUNDAPI_SOUND{};
    }
  }
  if (gListener) gListener->Release();
  // Pointers are cleared once released, so a second call finds nothing to do. The device goes
  // last, after everything created from it.
  gListener = nullptr;
  if (gPrimary) {
    DS_CHECK(gPrimary->Stop());
    gPrimary->Release();
  }
  gPrimary = nullptr;
  if (gDirectSound) gDirectSound->Release();
  gDirectSound = nullptr;
}

IDirectSound8* SoundAPI_GetDirectSound() { return gDirectSound; }

SOUNDAPI_HANDLE SoundAPI_LoadWav(const char* file, uint32_t type, uint32_t mode, int32_t instances) {
  // A slot is free when its buffers pointer is null. An unknown type has capacity 0 and so ends in
  // the same failure as a full table.
  const uint32_t capacity = table_capacity(type);
  uint32_t index = 0;
  while (index < capacity && gTables[type - 1][index].buffers) ++index;
  if (index >= capacity || !gDirectSound) {
    SoundAPI_DebugPrintf("\t\tDSERROR! Too many sound effects, %s\r\n", file);
    return SOUNDAPI_BAD_HANDLE;
  }
  SOUNDAPI_SOUND& s = gTables[type - 1][index];
  if (mode == SOUNDAPI_LOAD_MULTI) {
    // At least one buffer, so that an instance can always be chosen.
    s.count = instances > 0 ? instances : 1;
    s.flags = SOUNDAPI_MULTI;
  } else {
    s.count = 1;
    s.flags = SOUNDAPI_SINGLE;
  }
  // The trailing parentheses null the array, so an instance whose creation fails stays
  // recognisable as missing.
  s.buffers = new IDirectSoundBuffer8*[size_t(s.count)]();

  WAVEFORMATEX format{};
  uint32_t size = 0;
  uint8_t* data = sndfile_read_wav(file, &format, &size);
  if (!data) {
    // The slot was claimed before the file was read, so it is handed back here; otherwise it would
    // count as occupied with nothing in it.
    delete[] s.buffers;
    s = SOUNDAPI_SOUND{};
    SoundAPI_DebugPrintf("\t\tDSERROR! Unable to load WAV file %s!\r\n", file);
    return SOUNDAPI_BAD_HANDLE;
  }

  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwBufferBytes = size;
  desc.lpwfxFormat = &format;
  if (type == SOUNDAPI_TYPE_3D) {
    // No pan control here: DirectSound does not allow it together with 3-D control, which is also
    // why SoundAPI_Set pans 2-D sounds alone.
    desc.dwFlags = DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME | DSBCAPS_STATIC;
    // The low bits hold the speaker layout. Stereo and headphones get the light HRTF algorithm,
    // and other layouts leave the choice to the system.
    DWORD speakers = gSpeakerConfig & 7;
    desc.guid3DAlgorithm = speakers == DSSPEAKER_STEREO || speakers == DSSPEAKER_HEADPHONE ? DS3DALG_HRTF_LIGHT
                                                                                            : DS3DALG_DEFAULT;
    s.flags |= SOUNDAPI_LOADED_3D;
  } else {
    desc.dwFlags = DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME | DSBCAPS_STATIC;
    desc.guid3DAlgorithm = DS3DALG_DEFAULT;
    s.flags |= SOUNDAPI_LOADED_2D;
  }

  for (int32_t i = 0; i < s.count; ++i) {
    IDirectSoundBuffer8* plain = nullptr;
    DS_CHECK(gDirectSound->CreateSoundBuffer(&desc, &plain, nullptr));
    if (!plain) continue;
    // The plain interface is kept as well: every instance holds two references.
    DS_CHECK(plain->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&s.buffers[i])));
    IDirectSoundBuffer8* b = s.buffers[i];
    if (!b) continue;
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // The zero size is ignored because the flag asks for the entire buffer. The lock may come back
    // as two regions, so both are filled below.
    HRESULT r = b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
    // A lost buffer has no memory to lock. It is restored and locked once more, and the result of
    // that second attempt is what gets checked.
    if (r == DSERR_BUFFERLOST) {
      DS_CHECK(b->Restore());
      r = b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
    }
    if (r != DS_OK) SoundAPI_CheckResult(r, file_name(), __LINE__);
    if (r < 0) continue;
    // Neither copy runs past the file's data or the locked region. With 1000 bytes and regions of
    // 600 and 400, the second copy starts at byte 600.
    std::memcpy(p1, data, n1 < size ? n1 : size);
    if (p2 && n1 < size) std::memcpy(p2, data + n1, n2 < size - n1 ? n2 : size - n1);
    DS_CHECK(b->Unlock(p1, n1, p2, n2));
  }
  // Each instance has its own copy by now. The reader's block is released with free, so it has to
  // come from malloc.
  std::free(data);
  // Names no particular instance, so each play can choose one.
  return SoundAPI_MakeHandle(index, type, SOUNDAPI_ANY_INSTANCE);
}

void SoundAPI_Free(SOUNDAPI_HANDLE handle) {
  SOUNDAPI_SOUND* s = SoundAPI_DecodeHandle(handle, nullptr, nullptr, nullptr);
  if (!s || !s->buffers) return;
  // The instance in the handle is ignored and the whole sound goes. Callers must drop their
  // handles to it, because the next load may reuse the slot.
  for (int32_t i = 0; i < s->count; ++i) {
    if (!s->buffers[i]) continue;
    s->buffers[i]->Release();
    s->buffers[i]->Release();
  }
  delete[] s->buffers;
  *s = SOUNDAPI_SOUND{};
}

SOUNDAPI_HANDLE SoundAPI_Play(SOUNDAPI_HANDLE handle, int32_t loop) {
  uint32_t index, type, instance;
  SOUNDAPI_SOUND* s = SoundAPI_DecodeHandle(handle, &index, &type, &instance);
  // An unknown type returns 0, while a known type with an empty slot returns the handle unchanged
  // after a log line.
  if (type != SOUNDAPI_TYPE_2D && type != SOUNDAPI_TYPE_3D) return 0;
  if (!s || !s->buffers) {
    SoundAPI_DebugPrintf("\t\tDSERROR! Sound type(%i)index(%i) not loaded!\r\n", int(type), int(index));
    return handle;
  }
  // A single sound uses buffer 0. A handle that already names an instance replays that very one,
  // even if it is still sounding.
  if (instance == SOUNDAPI_ANY_INSTANCE) instance = (s->flags & SOUNDAPI_MULTI) ? choose_instance(s) : 0;
  ASSERT(instance < uint32_t(s->count), "Sound instance %u of %i", instance, s->count);
  IDirectSoundBuffer8* b = s->buffers[instance];
  if (b) {
    // Stopped and rewound first: playing a buffer that is already running would not start it over,
    // and a stopped one would continue from its old position.
    DS_CHECK(b->Stop());
    DS_CHECK(b->SetCurrentPosition(0));
    DS_CHECK(b->Play(0, 0, loop ? DSBPLAY_LOOPING : 0));
  }
  // Now names the buffer used. Keep this handle to stop or adjust this one playback without
  // touching the sound's other instances.
  return SoundAPI_MakeHandle(index, type, instance);
}

void SoundAPI_Stop(SOUNDAPI_HANDLE handle) {
  uint32_t index, type, instance;
  SOUNDAPI_SOUND* s = SoundAPI_DecodeHandle(handle, &index, &type, &instance);
  if (!s || !s->buffers) return;
  if (instance == SOUNDAPI_ANY_INSTANCE) {
    // Calls itself with real instance numbers, so a handle from SoundAPI_LoadWav silences every
    // copy of the sound.
    for (int32_t i = 0; i < s->count; ++i) SoundAPI_Stop(SoundAPI_MakeHandle(index, type, uint32_t(i)));
    return;
  }
  if (IDirectSoundBuffer8* b = buffer_of(s, instance)) DS_CHECK(b->Stop());
}

void SoundAPI_Set(SOUNDAPI_HANDLE handle, uint32_t parameter, int32_t value) {
  uint32_t index, type, instance;
  SOUNDAPI_SOUND* s = SoundAPI_DecodeHandle(handle, &index, &type, &instance);
  if (!s || !s->buffers) return;
  if (instance == SOUNDAPI_ANY_INSTANCE) {
    // Like stopping, a setting sent to the general handle is repeated for each instance.
    for (int32_t i = 0; i < s->count; ++i) SoundAPI_Set(SoundAPI_MakeHandle(index, type, uint32_t(i)), parameter, value);
    return;
  }
  IDirectSoundBuffer8* b = buffer_of(s, instance);
  if (!b) return;
  switch (parameter) {
    // Passed on unconverted, so the caller must use DirectSound's scale: hundredths of a decibel,
    // from 0 for full down to -10000 for silence.
    case SOUNDAPI_VOLUME: DS_CHECK(b->SetVolume(value)); break;
    case SOUNDAPI_PAN:
      if (s->flags & SOUNDAPI_LOADED_2D) DS_CHECK(b->SetPan(value));
      break;
    case SOUNDAPI_FREQUENCY: DS_CHECK(b->SetFrequency(DWORD(value))); break;
    default: break;
  }
}

uint32_t SoundAPI_GetStatus(SOUNDAPI_HANDLE handle) {
  uint32_t instance;
  SOUNDAPI_SOUND* s = SoundAPI_DecodeHandle(handle, nullptr, nullptr, &instance);
  if (!s || !s->buffers) return SOUNDAPI_STATUS_NONE;
  // The general handle reports on the first buffer alone, not on whichever instance was chosen. To
  // follow a multi-instance sound, ask with the handle SoundAPI_Play returned.
  if (instance == SOUNDAPI_ANY_INSTANCE) instance = 0;
  IDirectSoundBuffer8* b = buffer_of(s, instance);
  if (!b) return SOUNDAPI_STATUS_NO_BUFFER;
  DWORD status = 0;
  DS_CHECK(b->GetStatus(&status));
  // DirectSound sets the looping bit in addition to the playing bit, so playing is tested first
  // and looping refines it.
  if (status & DSBSTATUS_PLAYING) return (status & DSBSTATUS_LOOPING) ? SOUNDAPI_STATUS_LOOPING : SOUNDAPI_STATUS_PLAYING;
  return SOUNDAPI_STATUS_STOPPED;
}

namespace {
// The 3-D side of the handle's own buffer (instance 255 is read as 0), or null for a sound that
// is not 3-D. The caller releases it.
IDirectSound3DBuffer8* buffer3d_of(SOUNDAPI_HANDLE handle) {
  uint32_t instance;
  SOUNDAPI_SOUND* s = SoundAPI_DecodeHandle(handle, nullptr, nullptr, &instance);
  if (!s || !s->buffers || !(s->flags & SOUNDAPI_LOADED_3D)) return nullptr;
  if (instance == SOUNDAPI_ANY_INSTANCE) instance = 0;
  IDirectSoundBuffer8* b = buffer_of(s, instance);
  if (!b) return nullptr;
  IDirectSound3DBuffer8* b3 = nullptr;
  // The query adds a reference, which is why both callers below end with Release.
  DS_CHECK(b->QueryInterface(IID_IDirectSound3DBuffer8, reinterpret_cast<void**>(&b3)));
  return b3;
}
}  // namespace

void SoundAPI_Set3DDistances(SOUNDAPI_HANDLE handle, float min_distance, float max_distance) {
  IDirectSound3DBuffer8* b3 = buffer3d_of(handle);
  if (!b3) return;
  // Takes effect at once and is not held back for a later commit.
  DS_CHECK(b3->SetMinDistance(min_distance, DS3D_IMMEDIATE));
  DS_CHECK(b3->SetMaxDistance(max_distance, DS3D_IMMEDIATE));
  b3->Release();
}

// Reads the whole parameter block, changes one field and writes it all back, so the other settings
// survive. Vectors use x, y and z, the two distances use x alone, and the cone angles and volume
// use value. Unlike SoundAPI_Set, a general handle reaches just the first buffer.
void SoundAPI_Set3DParam(SOUNDAPI_HANDLE handle, uint32_t parameter, float x, float y, float z, uint32_t value) {
  IDirectSound3DBuffer8* b3 = buffer3d_of(handle);
  if (!b3) return;
  DS3DBUFFER p{};
  p.dwSize = sizeof p;
  DS_CHECK(b3->GetAllParameters(&p));
  switch (parameter) {
    case SOUNDAPI_3D_POSITION: p.vPosition = {x, y, z}; break;
    case SOUNDAPI_3D_VELOCITY: p.vVelocity = {x, y, z}; break;
    case SOUNDAPI_3D_INSIDE_CONE: p.dwInsideConeAngle = value; break;
    case SOUNDAPI_3D_OUTSIDE_CONE: p.dwOutsideConeAngle = value; break;
    case SOUNDAPI_3D_CONE_ORIENTATION: p.vConeOrientation = {x, y, z}; break;
    case SOUNDAPI_3D_CONE_OUTSIDE_VOLUME: p.lConeOutsideVolume = LONG(value); break;
    case SOUNDAPI_3D_MIN_DISTANCE: p.flMinDistance = x; break;
    case SOUNDAPI_3D_MAX_DISTANCE: p.flMaxDistance = x; break;
    default: break;
  }
  // Set on every call, whichever parameter was named, so positions are always taken in world space
  // and not relative to the listener.
  p.dwMode = DS3DMODE_NORMAL;
  DS_CHECK(b3->SetAllParameters(&p, DS3D_IMMEDIATE));
  b3->Release();
}

// Nothing to do per call: the 3-D settings above are applied immediately, so none wait to be
// committed.
void SoundAPI_Update() {}
void SoundAPI_EmptyHook(int32_t) {}
