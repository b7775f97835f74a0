#pragma once
// Sound-output stand-in: the DirectSound 8 subset the sound wrapper calls (device, co-operative
// level, caps and speaker configuration, primary buffer and 3-D listener, static secondary
// buffers with lock/unlock, play, stop, cursor, status, volume, pan, frequency, 3-D parameters,
// buffer loss and restore), backed by OpenAL Soft.
// Where it differs: one AL buffer per sound buffer and a pool of AL sources bound only while a
// buffer plays; 2-D buffers play on direct channels (mono is spread to both sides), pan is baked
// into the 2-D buffer's data and so takes effect at the next Play; 3-D buffers use the
// inverse-distance-clamped law with z negated (this API is left-handed, OpenAL right-handed);
// the 3-D algorithm choice is accepted and ignored; data written into a playing buffer sounds
// from its next Play; the distance factor is stored only. Buffers are never lost by the system:
// a fault-injection hook (dsound8_host) makes them lost so the restore path can be exercised.
// Headless runs open OpenAL's default device (the null output under ALSOFT_DRIVERS=null);
// tests switch to the loopback device and render samples on demand.
#include <cstdint>
#include <vector>

using HRESULT = int32_t;
using DWORD = uint32_t;
using LONG = int32_t;
using WORD = uint16_t;

// Result codes.
constexpr HRESULT DS_OK = 0;
constexpr HRESULT DS_NO_VIRTUALIZATION = 0x0878000A;
constexpr HRESULT DS_INCOMPLETE = 0x08780014;
constexpr HRESULT DSERR_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT DSERR_GENERIC = HRESULT(0x80004005u);
constexpr HRESULT DSERR_NOAGGREGATION = HRESULT(0x80040110u);
constexpr HRESULT DSERR_ACCESSDENIED = HRESULT(0x80070005u);
constexpr HRESULT DSERR_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT DSERR_INVALIDPARAM = HRESULT(0x80070057u);
constexpr HRESULT DSERR_ALLOCATED = HRESULT(0x8878000Au);
constexpr HRESULT DSERR_CONTROLUNAVAIL = HRESULT(0x8878001Eu);
constexpr HRESULT DSERR_INVALIDCALL = HRESULT(0x88780032u);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = HRESULT(0x88780046u);
constexpr HRESULT DSERR_BADFORMAT = HRESULT(0x88780064u);
constexpr HRESULT DSERR_NODRIVER = HRESULT(0x88780078u);
constexpr HRESULT DSERR_ALREADYINITIALIZED = HRESULT(0x88780082u);
constexpr HRESULT DSERR_BUFFERLOST = HRESULT(0x88780096u);
constexpr HRESULT DSERR_OTHERAPPHASPRIO = HRESULT(0x887800A0u);
constexpr HRESULT DSERR_UNINITIALIZED = HRESULT(0x887800AAu);
constexpr HRESULT DSERR_BUFFERTOOSMALL = HRESULT(0x887800B4u);
constexpr HRESULT DSERR_DS8_REQUIRED = HRESULT(0x887800BEu);
constexpr HRESULT DSERR_OBJECTNOTFOUND = HRESULT(0x88781161u);

// Co-operative levels.
constexpr DWORD DSSCL_NORMAL = 1, DSSCL_PRIORITY = 2, DSSCL_EXCLUSIVE = 3, DSSCL_WRITEPRIMARY = 4;

// Buffer capabilities.
constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x01, DSBCAPS_STATIC = 0x02, DSBCAPS_LOCHARDWARE = 0x04,
                DSBCAPS_LOCSOFTWARE = 0x08, DSBCAPS_CTRL3D = 0x10, DSBCAPS_CTRLFREQUENCY = 0x20,
                DSBCAPS_CTRLPAN = 0x40, DSBCAPS_CTRLVOLUME = 0x80;

constexpr DWORD DSBPLAY_LOOPING = 1;
constexpr DWORD DSBSTATUS_PLAYING = 1, DSBSTATUS_BUFFERLOST = 2, DSBSTATUS_LOOPING = 4;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 1, DSBLOCK_ENTIREBUFFER = 2;
constexpr DWORD DS3D_IMMEDIATE = 0, DS3D_DEFERRED = 1;
constexpr DWORD DS3DMODE_NORMAL = 0, DS3DMODE_HEADRELATIVE = 1, DS3DMODE_DISABLE = 2;
constexpr DWORD DSSPEAKER_HEADPHONE = 1, DSSPEAKER_MONO = 2, DSSPEAKER_QUAD = 3, DSSPEAKER_STEREO = 4,
                DSSPEAKER_SURROUND = 5, DSSPEAKER_5POINT1 = 6;
constexpr LONG DSBVOLUME_MIN = -10000, DSBVOLUME_MAX = 0;
constexpr LONG DSBPAN_LEFT = -10000, DSBPAN_CENTER = 0, DSBPAN_RIGHT = 10000;
constexpr DWORD DSBFREQUENCY_ORIGINAL = 0, DSBFREQUENCY_MIN = 100, DSBFREQUENCY_MAX = 200000;
constexpr DWORD DSBSIZE_MIN = 4, DSBSIZE_MAX = 0x0FFFFFFF;
constexpr WORD WAVE_FORMAT_PCM = 1;

// Identifiers of the 3-D algorithms and interfaces this stand-in knows. They are our own
// numbers, compared by value.
struct DSGUID {
  uint32_t id;
  bool operator==(const DSGUID&) const = default;
};
inline constexpr DSGUID DS3DALG_DEFAULT{0}, DS3DALG_NO_VIRTUALIZATION{1}, DS3DALG_HRTF_FULL{2},
    DS3DALG_HRTF_LIGHT{3};
inline constexpr DSGUID IID_IDirectSoundBuffer{0x100}, IID_IDirectSoundBuffer8{0x101},
    IID_IDirectSound3DBuffer8{0x102}, IID_IDirectSound3DListener8{0x103};

#ifndef RAVVIK_WAVEFORMATEX_DEFINED
#define RAVVIK_WAVEFORMATEX_DEFINED
// The 18-byte PCM format block of a WAV file (format tag, channels, rate, bytes per second,
// block align, bits per sample, extra size).
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#endif

struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  const WAVEFORMATEX* lpwfxFormat;
  DSGUID guid3DAlgorithm;
};

// Device capabilities: the size field and what the stand-in reports. 96 bytes, as callers
// set dwSize to.
struct DSCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwMinSecondarySampleRate;
  DWORD dwMaxSecondarySampleRate;
  DWORD dwPrimaryBuffers;
  DWORD dwMaxBuffers;       // buffers the device can mix at once (the source pool's size)
  DWORD dwMax3DBuffers;
  DWORD dwFreeBuffers;
  DWORD dwOther[16];
};
static_assert(sizeof(DSCAPS) == 96);

struct D3DVECTOR {
  float x, y, z;
};

struct DS3DBUFFER {
  DWORD dwSize;
  D3DVECTOR vPosition;
  D3DVECTOR vVelocity;
  DWORD dwInsideConeAngle;
  DWORD dwOutsideConeAngle;
  D3DVECTOR vConeOrientation;
  LONG lConeOutsideVolume;
  float flMinDistance;
  float flMaxDistance;
  DWORD dwMode;
};

struct DS3DLISTENER {
  DWORD dwSize;
  D3DVECTOR vPosition;
  D3DVECTOR vVelocity;
  D3DVECTOR vOrientFront;
  D3DVECTOR vOrientTop;
  float flDistanceFactor;
  float flRolloffFactor;
  float flDopplerFactor;
};
static_assert(sizeof(DS3DLISTENER) == 64);

class IDirectSound8;
class IDirectSoundBuffer8;

// The 3-D side of a secondary buffer; shares the buffer's reference count.
class IDirectSound3DBuffer8 {
 public:
  DWORD AddRef();
  DWORD Release();
  HRESULT GetAllParameters(DS3DBUFFER* out);
  HRESULT SetAllParameters(const DS3DBUFFER* in, DWORD apply);
  HRESULT SetMinDistance(float d, DWORD apply);
  HRESULT SetMaxDistance(float d, DWORD apply);
  HRESULT SetPosition(float x, float y, float z, DWORD apply);
  HRESULT SetMode(DWORD mode, DWORD apply);

 private:
  friend class IDirectSoundBuffer8;
  friend class IDirectSound8;
  IDirectSoundBuffer8* owner_ = nullptr;
};

// The listener side of the primary buffer; shares the primary buffer's reference count.
class IDirectSound3DListener8 {
 public:
  DWORD AddRef();
  DWORD Release();
  HRESULT GetAllParameters(DS3DLISTENER* out);
  HRESULT SetAllParameters(const DS3DLISTENER* in, DWORD apply);
  HRESULT SetDistanceFactor(float f, DWORD apply);
  HRESULT SetRolloffFactor(float f, DWORD apply);
  HRESULT SetPosition(float x, float y, float z, DWORD apply);
  HRESULT SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz, DWORD apply);
  HRESULT CommitDeferredSettings();

 private:
  friend class IDirectSoundBuffer8;
  friend class IDirectSound8;
  IDirectSoundBuffer8* owner_ = nullptr;
};

// A primary or secondary buffer (the plain and the version 8 buffer interface are one class).
class IDirectSoundBuffer8 {
 public:
  DWORD AddRef();
  DWORD Release();
  HRESULT QueryInterface(const DSGUID& iid, void** out);
  HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
               DWORD flags);
  HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2);
  HRESULT Restore();
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
  HRESULT Stop();
  HRESULT SetCurrentPosition(DWORD position);
  HRESULT GetCurrentPosition(DWORD* play, DWORD* write);
  HRESULT GetStatus(DWORD* status);
  HRESULT SetVolume(LONG volume);
  HRESULT GetVolume(LONG* volume);
  HRESULT SetPan(LONG pan);
  HRESULT GetPan(LONG* pan);
  HRESULT SetFrequency(DWORD frequency);
  HRESULT GetFrequency(DWORD* frequency);

  struct Impl;
  Impl* impl() { return impl_; }

 private:
  friend class IDirectSound8;
  friend class IDirectSound3DBuffer8;
  friend class IDirectSound3DListener8;
  IDirectSoundBuffer8() = default;
  ~IDirectSoundBuffer8();
  Impl* impl_ = nullptr;
  DWORD refs_ = 1;
  IDirectSound3DBuffer8 buffer3d_;
  IDirectSound3DListener8 listener_;
};
using IDirectSoundBuffer = IDirectSoundBuffer8;

class IDirectSound8 {
 public:
  DWORD AddRef();
  DWORD Release();
  HRESULT GetCaps(DSCAPS* caps);
  HRESULT GetSpeakerConfig(DWORD* config);
  HRESULT SetCooperativeLevel(void* window, DWORD level);
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer8** out, void* outer);

  struct Impl;
  Impl* impl() { return impl_; }

 private:
  friend HRESULT DirectSoundCreate8(const DSGUID*, IDirectSound8**, void*);
  friend class IDirectSoundBuffer8;
  IDirectSound8() = default;
  ~IDirectSound8();
  Impl* impl_ = nullptr;
  DWORD refs_ = 1;
};

// Creates the sound object on the default device (device must be null); outer must be null.
HRESULT DirectSoundCreate8(const DSGUID* device, IDirectSound8** out, void* outer);

// Host controls for tests and the headless run.
namespace dsound8_host {
// From the next DirectSoundCreate8 on, open OpenAL's loopback device (stereo float at rate)
// instead of the default output; false when the loopback extension is missing.
bool use_loopback(int rate);
// Back to the default output device for the next DirectSoundCreate8. When no output device
// can be opened, the sound object plays silently in real time instead of failing, and standard
// error shows one line saying so in place of the errors OpenAL's back ends print on the way.
void use_default_device();
// Fault injection: the default output device cannot be opened while set.
void set_default_device_missing(bool missing);
// Renders frames of interleaved stereo float from the loopback device of the live object;
// false when there is none.
bool render(float* out, int frames);
std::vector<float> render(int frames);
// Fault injection: buffers created from now on start lost while set; and the number of
// Restore calls so far.
void set_new_buffers_lost(bool lost);
int restore_count();
// Number of AL sources currently bound to playing or paused buffers.
int bound_sources();
}  // namespace dsound8_host
