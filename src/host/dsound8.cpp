// Sound-output stand-in over OpenAL Soft (see dsound8.h for what it promises).
#include "host/dsound8.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Hundredths of a decibel to a linear gain; the floor of the range is silence.
float attenuation_to_gain(LONG v) {
  // Anything at or below the floor is true silence, a gain of 0, where the formula would still
  // give a small positive number.
  if (v <= DSBVOLUME_MIN) return 0.0f;
  if (v >= 0) return 1.0f;
  // Dividing by 2000 turns hundredths of a decibel into the exponent of an amplitude ratio: -600
  // gives 10^-0.3, about 0.5, and -2000 gives 0.1.
  return std::pow(10.0f, float(v) / 2000.0f);
}

// The loopback entry points belong to an OpenAL Soft extension, so they are looked up at run time.
// load() answers false when the extension or one of the three functions is absent.
struct LoopbackFns {
  LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
  LPALCISRENDERFORMATSUPPORTEDSOFT supported = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  bool load() {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
    open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    return open && supported && render;
  }
};

LoopbackFns gLoopback;
int gLoopbackRate = 0;  // 0: the default device
// Copied into each secondary buffer as it is created; buffers that already exist keep their own
// state.
bool gNewBuffersLost = false;
bool gDefaultDeviceMissing = false;  // fault injection: the default output cannot be opened
constexpr int kSilentRate = 44100;
int gRestoreCount = 0;
IDirectSound8* gLive = nullptr;  // the one live sound object (OpenAL's context is global)

// Caps the sources that take_source generates. Buffers may outnumber sources, because a buffer
// takes one in Play and gives it back when it stops or is found finished.
constexpr int kMaxSources = 255;

// Opens OpenAL's default output. Without a sound device, the back ends that OpenAL tries in
// turn (ALSA above all) print a screen of errors to standard error before it gives up; what
// they print while the device opens is held in a temporary file and written out only when
// the device did open, so a machine without sound shows just the one line that says so.
ALCdevice* open_default_output() {
  // Text still pending for the real standard error goes out first, or it would land in the held
  // file.
  std::fflush(stderr);
  FILE* held = std::tmpfile();
  int saved = held ? dup(STDERR_FILENO) : -1;
  // If the temporary file or the duplicate descriptor cannot be had, the device is opened with
  // messages going out as usual, after whatever was obtained is closed.
  if (saved < 0 || dup2(fileno(held), STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    if (held) std::fclose(held);
    return alcOpenDevice(nullptr);
  }
  ALCdevice* device = alcOpenDevice(nullptr);
  // This flush has to come before the descriptor is put back, so that buffered messages still
  // reach the held file and not the real standard error.
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  if (device) {
    // The redirected descriptor shares its file offset with held, so after the messages were
    // written the offset stands at their end and must go back before reading.
    std::rewind(held);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, held)) > 0) std::fwrite(chunk, 1, n, stderr);
    std::fflush(stderr);
  }
  std::fclose(held);
  return device;
}

}  // namespace

// State behind the sound object: the OpenAL device and context, and a pool of sources lent to
// buffers while they play. A generated source is either in free_sources or bound to one buffer in
// the buffers list, so made_sources minus the free count is the number bound.
struct IDirectSound8::Impl {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  // Without an output device the mix runs on a loopback device that this thread renders in
  // real time and throws away, so sounds still play, advance and finish, silently.
  std::thread silent;
  // Read by the silent thread once per pass, so a join waits for about one 10 ms pass at most when
  // the thread is on schedule.
  std::atomic<bool> stop_silent{false};
  // 0 means that no cooperative level has been set yet, and CreateSoundBuffer refuses until one
  // is.
  DWORD level = 0;
  std::vector<ALuint> free_sources;
  int made_sources = 0;
  std::vector<IDirectSoundBuffer8*> buffers;  // live secondary buffers
  // The listener's rolloff factor, kept here because OpenAL takes rolloff per source; apply_source
  // reads it for 3-D buffers.
  float rolloff = 1.0f;

  ALuint take_source();
  void give_source(ALuint s);
};

// State behind one buffer. The samples live in data, which Lock hands out, and upload copies them
// to albuf. While a source is bound, OpenAL holds the real play position; without one, cursor
// does. The primary buffer has no samples, albuf or source and serves for the master volume and
// the listener.
struct IDirectSoundBuffer8::Impl {
  IDirectSound8* ds = nullptr;
  DWORD flags = 0;
  bool primary = false;
  WAVEFORMATEX format{};
  std::vector<uint8_t> data;
  ALuint albuf = 0;
  bool dirty = true;  // data or pan changed since the last upload
  ALuint source = 0;
  bool looping = false;
  bool playing = false;  // our intent: Play called and not stopped since
  bool lost = false;
  // Byte offset of a whole frame, used as the start position by the next Play.
  DWORD cursor = 0;
  LONG volume = 0;
  LONG pan = 0;
  // 0 stands for the sample rate in format.
  DWORD frequency = 0;
  DS3DBUFFER p3d{};
  DS3DLISTENER listener{};
  // Collects deferred listener changes, and is meaningful while listener_pending is set.
  DS3DLISTENER listener_deferred{};
  bool listener_pending = false;

  bool is3d() const { return flags & DSBCAPS_CTRL3D; }
  void upload();
  void apply_source();
  void poll();  // notices a one-shot that reached its end and gives its source back
  void unbind();
  DWORD al_cursor() const;
  void apply_listener();
};

// ---------------------------------------------------------------------------------------------
// The sound object

ALuint IDirectSound8::Impl::take_source() {
  if (!free_sources.empty()) {
    ALuint s = free_sources.back();
    free_sources.pop_back();
    return s;
  }
  if (made_sources < kMaxSources) {
    ALuint s = 0;
    // Clears any older error, so that the check below speaks for alGenSources alone.
    alGetError();
    alGenSources(1, &s);
    // OpenAL may run out before kMaxSources is reached; a failure here falls through to reclaiming
    // a source from a finished buffer.
    if (alGetError() == AL_NO_ERROR && s) {
      ++made_sources;
      return s;
    }
  }
  // Every source is bound: take one back from a buffer that has finished.
  for (IDirectSoundBuffer8* b : buffers) {
    // poll puts the source of a finished one-shot on the free list, so the nested call returns at
    // its first test. If every buffer is still sounding the result is 0, which Play reports as
    // DSERR_ALLOCATED.
    b->impl()->poll();
    if (!free_sources.empty()) return take_source();
  }
  return 0;
}

// Stops the source and detaches its buffer before pooling it. OpenAL refuses to refill or delete a
// buffer that is still attached to a source, so upload and alDeleteBuffers depend on this.
void IDirectSound8::Impl::give_source(ALuint s) {
  alSourceStop(s);
  alSourcei(s, AL_BUFFER, 0);
  free_sources.push_back(s);
}

// Opens one of three outputs: a loopback device that the host renders by hand when gLoopbackRate
// is set, the default device, or, failing that, a loopback device driven by a silent thread. One
// sound object may exist at a time, and any failure leaves *out null.
HRESULT DirectSoundCreate8(const DSGUID* device, IDirectSound8** out, void* outer) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  if (device) return DSERR_NODRIVER;
  if (gLive) return DSERR_ALLOCATED;
  auto* impl = new IDirectSound8::Impl;
  if (gLoopbackRate > 0) {
    if (!gLoopback.open && !gLoopback.load()) {
      delete impl;
      return DSERR_NODRIVER;
    }
    impl->device = gLoopback.open(nullptr);
    impl->loopback = true;
    if (impl->device) {
      // A loopback device has no hardware to take a format from, so channels, sample type and rate
      // must all be given. Stereo float here fixes what render() writes: two floats per frame.
      ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                        ALC_FREQUENCY, gLoopbackRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
      impl->context = alcCreateContext(impl->device, attrs);
    }
  } else {
    impl->device = gDefaultDeviceMissing ? nullptr : open_default_output();
    if (impl->device) {
      ALCint attrs[] = {ALC_HRTF_SOFT, ALC_FALSE, 0};
      impl->context = alcCreateContext(impl->device, attrs);
    } else if ((gLoopback.open || gLoopback.load()) && (impl->device = gLoopback.open(nullptr))) {
      // impl->loopback stays false on this path, so dsound8_host::render refuses and the thread
      // below is the one renderer of this device.
      std::fprintf(stderr, "dsound8: no sound output device; sounds play silently\n");
      ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                        ALC_FREQUENCY, kSilentRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
      impl->context = alcCreateContext(impl->device, attrs);
      if (impl->context) {
        // The thread uses the raw impl pointer and its device, so it must be joined before the
        // device is closed or impl is deleted.
        impl->silent = std::thread([impl] {
          // 44100 / 100 gives 441 frames a pass, hence 882 floats in the scratch buffer.
          constexpr int kFrames = kSilentRate / 100;  // 10 ms a pass
          std::vector<float> scratch(kFrames * 2);
          auto next = std::chrono::steady_clock::now();
          while (!impl->stop_silent.load(std::memory_order_acquire)) {
            gLoopback.render(impl->device, scratch.data(), kFrames);
            // Counting from the previous deadline and not from the current time keeps small delays
            // from adding up; after a long delay the passes run back to back until they have
            // caught up.
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
          }
        });
      }
    }
  }
  if (!impl->device || !impl->context || !alcMakeContextCurrent(impl->context)) {
    // The silent thread may already be running when making the context current fails, so it is
    // stopped before the context and device go.
    if (impl->silent.joinable()) {
      impl->stop_silent.store(true, std::memory_order_release);
      impl->silent.join();
    }
    if (impl->context) alcDestroyContext(impl->context);
    if (impl->device) alcCloseDevice(impl->device);
    delete impl;
    return DSERR_NODRIVER;
  }
  // Beyond the reference distance the gain is ref / (ref + rolloff * (d - ref)): with reference 1
  // and rolloff 1, a sound at distance 4 plays at 1/4. Distances are clamped to the source's
  // reference and maximum distance.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  auto* ds = new IDirectSound8;
  ds->impl_ = impl;
  gLive = ds;
  *out = ds;
  return DS_OK;
}

IDirectSound8::~IDirectSound8() {
  // Buffers still registered lose their OpenAL objects while the context exists. Clearing ds tells
  // their destructors and Play that the sound object is gone.
  for (IDirectSoundBuffer8* b : impl_->buffers) {
    b->impl()->unbind();
    if (b->impl()->albuf) alDeleteBuffers(1, &b->impl()->albuf);
    b->impl()->albuf = 0;
    b->impl()->ds = nullptr;
  }
  // The loop above returned every bound source to the pool, so the free list now holds all that
  // were generated.
  for (ALuint s : impl_->free_sources) alDeleteSources(1, &s);
  // The thread renders on this device, so it ends before the context and the device are torn down.
  if (impl_->silent.joinable()) {
    impl_->stop_silent.store(true, std::memory_order_release);
    impl_->silent.join();
  }
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(impl_->context);
  alcCloseDevice(impl_->device);
  delete impl_;
  if (gLive == this) gLive = nullptr;
}

DWORD IDirectSound8::AddRef() { return ++refs_; }
DWORD IDirectSound8::Release() {
  DWORD n = --refs_;
  if (n == 0) delete this;
  return n;
}

HRESULT IDirectSound8::GetCaps(DSCAPS* caps) {
  if (!caps || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
  // The clearing starts after the first four bytes so that the caller's dwSize survives.
  std::memset(reinterpret_cast<uint8_t*>(caps) + 4, 0, sizeof(DSCAPS) - 4);
  caps->dwFlags = 0;
  caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
  caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
  caps->dwPrimaryBuffers = 1;
  caps->dwMaxBuffers = kMaxSources;
  caps->dwMax3DBuffers = kMaxSources;
  // The maximum less the sources bound now: with 10 made and 4 of them free, 6 are bound and 249
  // are reported.
  caps->dwFreeBuffers = DWORD(kMaxSources - (impl_->made_sources - int(impl_->free_sources.size())));
  return DS_OK;
}

HRESULT IDirectSound8::GetSpeakerConfig(DWORD* config) {
  if (!config) return DSERR_INVALIDPARAM;
  *config = DSSPEAKER_STEREO;
  return DS_OK;
}

HRESULT IDirectSound8::SetCooperativeLevel(void*, DWORD level) {
  if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
  // The level is only recorded; its one effect is to let CreateSoundBuffer proceed.
  impl_->level = level;
  return DS_OK;
}

HRESULT IDirectSound8::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer8** out, void* outer) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  if (!desc || desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
  if (impl_->level == 0) return DSERR_PRIOLEVELNEEDED;
  auto* b = new IDirectSoundBuffer8;
  auto* bi = new IDirectSoundBuffer8::Impl;
  // The implementation is attached before the checks, so a plain delete of b cleans up on each
  // refusal below.
  b->impl_ = bi;
  b->buffer3d_.owner_ = b;
  b->listener_.owner_ = b;
  bi->ds = this;
  AddRef();  // every buffer holds the sound object; a refused buffer gives it back when deleted
  bi->flags = desc->dwFlags;
  // The defaults are a sound at the origin with full 360-degree cones, so direction has no effect,
  // a minimum distance of 1 and a practically unlimited maximum.
  bi->p3d = DS3DBUFFER{sizeof(DS3DBUFFER), {0, 0, 0}, {0, 0, 0}, 360, 360, {0, 0, 1}, 0, 1.0f, 1.0e9f, DS3DMODE_NORMAL};
  bi->listener = DS3DLISTENER{sizeof(DS3DLISTENER), {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f, 1.0f, 1.0f};
  if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
    // A primary buffer must be described without a size or a format; it gets a nominal 22050 Hz,
    // 16-bit stereo format, and never enters the buffers list.
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) {
      delete b;
      return DSERR_INVALIDPARAM;
    }
    bi->primary = true;
    bi->format = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    *out = b;
    return DS_OK;
  }
  const WAVEFORMATEX* f = desc->lpwfxFormat;
  if (!f || desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) {
    delete b;
    return DSERR_INVALIDPARAM;
  }
  // The block size must agree with the other fields: 16-bit stereo needs 2 * 16 / 8 = 4 bytes a
  // frame.
  if (f->wFormatTag != WAVE_FORMAT_PCM || (f->nChannels != 1 && f->nChannels != 2) ||
      (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) ||
      f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8 || f->nSamplesPerSec < DSBFREQUENCY_MIN ||
      f->nSamplesPerSec > DSBFREQUENCY_MAX) {
    delete b;
    return DSERR_BADFORMAT;
  }
  // Pan is mixed into the samples in the 2-D path of upload, while 3-D samples go up unchanged, so
  // a buffer cannot ask for both.
  if ((desc->dwFlags & DSBCAPS_CTRL3D) && (desc->dwFlags & DSBCAPS_CTRLPAN)) {
    delete b;
    return DSERR_INVALIDPARAM;
  }
  bi->format = *f;
  // The size is rounded down to whole frames: 1003 bytes of 4-byte frames become 1000. The other
  // code can then divide by nBlockAlign without a remainder.
  bi->data.assign(desc->dwBufferBytes - desc->dwBufferBytes % f->nBlockAlign, 0);
  if (bi->data.empty()) {
    delete b;
    return DSERR_INVALIDPARAM;
  }
  alGetError();
  alGenBuffers(1, &bi->albuf);
  if (alGetError() != AL_NO_ERROR) {
    // Zero tells the destructor that there is no OpenAL buffer to delete.
    bi->albuf = 0;
    delete b;
    return DSERR_OUTOFMEMORY;
  }
  bi->lost = gNewBuffersLost;
  // Registration comes last, so refused buffers are not in the list that take_source and
  // apply_listener walk.
  impl_->buffers.push_back(b);
  *out = b;
  return DS_OK;
}

// ---------------------------------------------------------------------------------------------
// Buffers

IDirectSoundBuffer8::~IDirectSoundBuffer8() {
  if (impl_) {
    // Kept in a local because impl_ is deleted before the reference is given back. That Release
    // comes last, since it may destroy the sound object whose list and sources are used here.
    IDirectSound8* ds = impl_->ds;
    if (ds) {
      impl_->unbind();
      if (impl_->albuf) alDeleteBuffers(1, &impl_->albuf);
      auto& list = ds->impl()->buffers;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    delete impl_;
    if (ds) ds->Release();
  }
}

DWORD IDirectSoundBuffer8::AddRef() { return ++refs_; }
DWORD IDirectSoundBuffer8::Release() {
  DWORD n = --refs_;
  if (n == 0) delete this;
  return n;
}

// The 3-D buffer and listener interfaces are members of this object and share its reference count.
// A secondary buffer with DSBCAPS_CTRL3D offers the first, a primary buffer with that flag the
// second.
HRESULT IDirectSoundBuffer8::QueryInterface(const DSGUID& iid, void** out) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (iid == IID_IDirectSoundBuffer || iid == IID_IDirectSoundBuffer8) {
    if (impl_->primary && iid == IID_IDirectSoundBuffer8) return DSERR_NOINTERFACE;
    AddRef();
    *out = this;
    return DS_OK;
  }
  if (iid == IID_IDirectSound3DBuffer8 && !impl_->primary && impl_->is3d()) {
    AddRef();
    *out = &buffer3d_;
    return DS_OK;
  }
  if (iid == IID_IDirectSound3DListener8 && impl_->primary && impl_->is3d()) {
    AddRef();
    *out = &listener_;
    return DS_OK;
  }
  return DSERR_NOINTERFACE;
}

void IDirectSoundBuffer8::Impl::upload() {
  // The callers unbind the source first, because OpenAL will not refill an attached buffer.
  // Nothing is sent when the OpenAL copy is already current.
  if (!dirty || primary || !albuf) return;
  const bool bits16 = format.wBitsPerSample == 16;
  const size_t frames = data.size() / format.nBlockAlign;
  if (is3d()) {
    // 3-D data goes as it is; OpenAL places mono sources, stereo ones play unplaced.
    ALenum fmt = format.nChannels == 1 ? (bits16 ? AL_FORMAT_MONO16 : AL_FORMAT_MONO8)
                                       : (bits16 ? AL_FORMAT_STEREO16 : AL_FORMAT_STEREO8);
    alBufferData(albuf, fmt, data.data(), ALsizei(data.size()), ALsizei(format.nSamplesPerSec));
  } else {
    // 2-D data becomes stereo float with the pan applied to each side.
    float left = pan > 0 ? attenuation_to_gain(-pan) : 1.0f;
    // A pan to one side leaves that side at full gain and lowers the other: +1000 plays the right
    // at 1 and the left at 10^-0.5, about 0.32.
    float right = pan < 0 ? attenuation_to_gain(pan) : 1.0f;
    std::vector<float> out(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
      float s[2] = {0.0f, 0.0f};
      for (int c = 0; c < format.nChannels; ++c) {
        const uint8_t* p = data.data() + i * format.nBlockAlign + c * (bits16 ? 2 : 1);
        // Samples are scaled to the range from -1 up to just under 1. 16-bit ones are signed and
        // little-endian, so bytes 00 C0 make -16384 and then -0.5; 8-bit ones are unsigned around
        // 128, so 192 gives 0.5.
        s[c] = bits16 ? float(int16_t(uint16_t(p[0] | (p[1] << 8)))) / 32768.0f : (float(p[0]) - 128.0f) / 128.0f;
      }
      // Mono is copied to both sides, which lets the pan act on it as on stereo.
      if (format.nChannels == 1) s[1] = s[0];
      out[2 * i] = s[0] * left;
      out[2 * i + 1] = s[1] * right;
    }
    alBufferData(albuf, AL_FORMAT_STEREO_FLOAT32, out.data(), ALsizei(out.size() * sizeof(float)),
                 ALsizei(format.nSamplesPerSec));
  }
  dirty = false;
}

void IDirectSoundBuffer8::Impl::apply_source() {
  // Without a source the settings just stay in this structure; Play calls this again once it has
  // bound one.
  if (!source) return;
  alSourcef(source, AL_GAIN, attenuation_to_gain(volume));
  // The pitch is the ratio to the recorded rate: 44100 on 22050 Hz data gives 2, twice as fast and
  // an octave up.
  float pitch = frequency == 0 ? 1.0f : float(frequency) / float(format.nSamplesPerSec);
  alSourcef(source, AL_PITCH, pitch);
  alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
  // A pooled source may come from a 3-D buffer, so the placement is set back explicitly: on the
  // listener, no velocity, no rolloff, and channels sent straight to the outputs.
  if (!is3d()) {
    alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSource3f(source, AL_VELOCITY, 0, 0, 0);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    return;
  }
  alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_FALSE);
  const DS3DBUFFER& p = p3d;
  // Disabled 3-D processing places the sound at the listener's own position, whatever vPosition
  // says.
  if (p.dwMode == DS3DMODE_DISABLE) {
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
  } else {
    alSourcei(source, AL_SOURCE_RELATIVE, p.dwMode == DS3DMODE_HEADRELATIVE ? AL_TRUE : AL_FALSE);
    // DirectSound's coordinates are left-handed and OpenAL's right-handed, so z changes sign here
    // and in the other vectors, including the listener's.
    alSource3f(source, AL_POSITION, p.vPosition.x, p.vPosition.y, -p.vPosition.z);
  }
  alSource3f(source, AL_VELOCITY, p.vVelocity.x, p.vVelocity.y, -p.vVelocity.z);
  alSource3f(source, AL_DIRECTION, p.vConeOrientation.x, p.vConeOrientation.y, -p.vConeOrientation.z);
  alSourcef(source, AL_CONE_INNER_ANGLE, float(p.dwInsideConeAngle));
  alSourcef(source, AL_CONE_OUTER_ANGLE, float(p.dwOutsideConeAngle));
  alSourcef(source, AL_CONE_OUTER_GAIN, attenuation_to_gain(p.lConeOutsideVolume));
  alSourcef(source, AL_REFERENCE_DISTANCE, p.flMinDistance);
  alSourcef(source, AL_MAX_DISTANCE, p.flMaxDistance);
  alSourcef(source, AL_ROLLOFF_FACTOR, ds ? ds->impl()->rolloff : 1.0f);
}

DWORD IDirectSoundBuffer8::Impl::al_cursor() const {
  if (!source) return cursor;
  ALint frame = 0;
  // OpenAL counts in frames while the interface counts in bytes: frame 100 of 16-bit stereo is
  // byte 400.
  alGetSourcei(source, AL_SAMPLE_OFFSET, &frame);
  return DWORD(frame) * format.nBlockAlign;
}

void IDirectSoundBuffer8::Impl::unbind() {
  // The play position is not saved here; a caller that wants to resume must read al_cursor first,
  // as Stop does.
  if (!source || !ds) return;
  ds->impl()->give_source(source);
  source = 0;
}

void IDirectSoundBuffer8::Impl::poll() {
  if (!source) return;
  ALint state = 0;
  // Nothing signals the end of a sound, so the methods that depend on the playing state call poll
  // first. A looping source does not reach AL_STOPPED by itself.
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  if (state == AL_STOPPED) {
    // A one-shot ran to its end: the cursor rests at the start, as after a stop and rewind.
    playing = false;
    cursor = 0;
    unbind();
  }
}

HRESULT IDirectSoundBuffer8::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2,
                                  DWORD* bytes2, DWORD flags) {
  if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
  if (impl_->primary) return DSERR_PRIOLEVELNEEDED;
  if (impl_->lost) return DSERR_BUFFERLOST;
  const DWORD size = DWORD(impl_->data.size());
  // The flags override the arguments before the range check, so the caller's own offset or length
  // is then ignored.
  if (flags & DSBLOCK_FROMWRITECURSOR) offset = impl_->al_cursor();
  if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  // A range past the end wraps to the start: in a 1000-byte buffer, 300 bytes from offset 900 give
  // a first part of 100 and a second of 200. Both pointers lead straight into data, with no copy
  // between.
  DWORD first = std::min(bytes, size - offset);
  *part1 = impl_->data.data() + offset;
  *bytes1 = first;
  if (part2) *part2 = bytes > first ? impl_->data.data() : nullptr;
  if (bytes2) *bytes2 = bytes - first;
  if (bytes > first && !part2) return DSERR_INVALIDPARAM;
  return DS_OK;
}

HRESULT IDirectSoundBuffer8::Unlock(void* part1, DWORD, void*, DWORD) {
  if (!part1) return DSERR_INVALIDPARAM;
  // The lengths are ignored and the whole buffer counts as changed. While it plays, its OpenAL
  // copy is attached and cannot be refilled, so the upload waits for the next Play that starts the
  // sound afresh.
  impl_->dirty = true;
  if (!impl_->playing) {
    impl_->unbind();
    impl_->upload();
  }
  return DS_OK;
}

HRESULT IDirectSoundBuffer8::Restore() {
  ++gRestoreCount;
  // The samples in data are left as they were; this just lets Lock and Play work again.
  impl_->lost = false;
  return DS_OK;
}

HRESULT IDirectSoundBuffer8::Play(DWORD, DWORD, DWORD flags) {
  Impl& b = *impl_;
  if (b.lost) return DSERR_BUFFERLOST;
  if (b.primary) {
    b.playing = true;
    b.looping = true;
    return DS_OK;
  }
  if (!b.ds) return DSERR_UNINITIALIZED;
  // A one-shot that has ended is settled first, so it starts again from the beginning and is not
  // taken for one still playing.
  b.poll();
  b.looping = flags & DSBPLAY_LOOPING;
  if (b.playing && b.source) {
    // Already playing: only the looping changes, as the platform does.
    alSourcei(b.source, AL_LOOPING, b.looping ? AL_TRUE : AL_FALSE);
    return DS_OK;
  }
  if (b.dirty) {
    b.unbind();
    b.upload();
  }
  if (!b.source) b.source = b.ds->impl()->take_source();
  // Every source is in use by a sound still playing; the buffer stays stopped and the caller may
  // try again later.
  if (!b.source) return DSERR_ALLOCATED;
  alSourcei(b.source, AL_BUFFER, ALint(b.albuf));
  b.apply_source();
  // The offset refers to the attached buffer, so it is set after AL_BUFFER, and before playing so
  // that a stopped sound resumes where it left off.
  alSourcei(b.source, AL_SAMPLE_OFFSET, ALint(b.cursor / b.format.nBlockAlign));
  alSourcePlay(b.source);
  b.playing = true;
  return DS_OK;
}

HRESULT IDirectSoundBuffer8::Stop() {
  Impl& b = *impl_;
  if (b.primary) {
    b.playing = false;
    return DS_OK;
  }
  b.poll();
  if (b.source) {
    // The position must be read before unbind, which stops the source and gives it away; the next
    // Play continues from here.
    b.cursor = b.al_cursor();
    b.unbind();
  }
  b.playing = false;
  return DS_OK;
}

HRESULT IDirectSoundBuffer8::SetCurrentPosition(DWORD position) {
  Impl& b = *impl_;
  if (b.primary) return DSERR_INVALIDCALL;
  if (position >= b.data.size()) return DSERR_INVALIDPARAM;
  // Rounded down to the start of a frame: position 10 with 4-byte frames becomes 8.
  b.cursor = position - position % b.format.nBlockAlign;
  b.poll();
  if (b.source) alSourcei(b.source, AL_SAMPLE_OFFSET, ALint(b.cursor / b.format.nBlockAlign));
  return DS_OK;
}

HRESULT IDirectSoundBuffer8::GetCurrentPosition(DWORD* play, DWORD* write) {
  Impl& b = *impl_;
  b.poll();
  DWORD c = b.al_cursor();
  // Both cursors report the same position, and either pointer may be null.
  if (play) *play = c;
  if (write) *write = c;
  return DS_OK;
}

HRESULT IDirectSoundBuffer8::GetStatus(DWORD* status) {
  if (!status) return DSERR_INVALIDPARAM;
  Impl& b = *impl_;
  b.poll();
  DWORD s = 0;
  // Looping is reported only together with playing, although the flag itself outlives a Stop.
  if (b.playing) s |= DSBSTATUS_PLAYING | (b.looping ? DSBSTATUS_LOOPING : 0);
  if (b.lost) s |= DSBSTATUS_BUFFERLOST;
  *status = s;
  return DS_OK;
}

HRESULT IDirectSoundBuffer8::SetVolume(LONG volume) {
  Impl& b = *impl_;
  if (!b.primary && !(b.flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  b.volume = volume;
  if (b.primary) {
    // The primary buffer's volume is the listener gain and so scales every sound; it needs no
    // DSBCAPS_CTRLVOLUME flag.
    alListenerf(AL_GAIN, attenuation_to_gain(volume));
  } else if (b.source) {
    alSourcef(b.source, AL_GAIN, attenuation_to_gain(volume));
  }
  return DS_OK;
}

HRESULT IDirectSoundBuffer8::GetVolume(LONG* volume) {
  if (!volume) return DSERR_INVALIDPARAM;
  *volume = impl_->volume;
  return DS_OK;
}

HRESULT IDirectSoundBuffer8::SetPan(LONG pan) {
  Impl& b = *impl_;
  if (!(b.flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  // Pan is part of the uploaded samples, so a change marks them for a new upload and is heard once
  // that has been done; an unchanged value avoids the work.
  if (b.pan != pan) b.dirty = true;
  b.pan = pan;
  return DS_OK;
}

HRESULT IDirectSoundBuffer8::GetPan(LONG* pan) {
  if (!pan) return DSERR_INVALIDPARAM;
  *pan = impl_->pan;
  return DS_OK;
}

HRESULT IDirectSoundBuffer8::SetFrequency(DWORD frequency) {
  Impl& b = *impl_;
  if (!(b.flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
    return DSERR_INVALIDPARAM;
  b.frequency = frequency;
  // Unlike pan, the rate is a source property and changes at once in a playing sound.
  if (b.source)
    alSourcef(b.source, AL_PITCH, frequency == 0 ? 1.0f : float(frequency) / float(b.format.nSamplesPerSec));
  return DS_OK;
}

HRESULT IDirectSoundBuffer8::GetFrequency(DWORD* frequency) {
  if (!frequency) return DSERR_INVALIDPARAM;
  *frequency = impl_->frequency == 0 ? impl_->format.nSamplesPerSec : impl_->frequency;
  return DS_OK;
}

// ---------------------------------------------------------------------------------------------
// 3-D buffer

DWORD IDirectSound3DBuffer8::AddRef() { return owner_->AddRef(); }
// The count is the owning buffer's, so the last Release through this interface destroys the whole
// buffer.
DWORD IDirectSound3DBuffer8::Release() { return owner_->Release(); }

HRESULT IDirectSound3DBuffer8::GetAllParameters(DS3DBUFFER* out) {
  if (!out || out->dwSize != sizeof(DS3DBUFFER)) return DSERR_INVALIDPARAM;
  *out = owner_->impl()->p3d;
  return DS_OK;
}

HRESULT IDirectSound3DBuffer8::SetAllParameters(const DS3DBUFFER* in, DWORD) {
  // Writing the distance tests as a negated "greater than" also rejects NaN, which fails every
  // comparison.
  if (!in || in->dwSize != sizeof(DS3DBUFFER) || in->dwMode > DS3DMODE_DISABLE || !(in->flMinDistance > 0.0f) ||
      !(in->flMaxDistance > 0.0f))
    return DSERR_INVALIDPARAM;
  owner_->impl()->p3d = *in;
  // A playing sound changes at once; the DirectSound apply argument is ignored, so 3-D buffer
  // changes are not deferred.
  owner_->impl()->apply_source();
  return DS_OK;
}

HRESULT IDirectSound3DBuffer8::SetMinDistance(float d, DWORD) {
  if (!(d > 0.0f)) return DSERR_INVALIDPARAM;
  owner_->impl()->p3d.flMinDistance = d;
  owner_->impl()->apply_source();
  return DS_OK;
}

HRESULT IDirectSound3DBuffer8::SetMaxDistance(float d, DWORD) {
  if (!(d > 0.0f)) return DSERR_INVALIDPARAM;
  owner_->impl()->p3d.flMaxDistance = d;
  owner_->impl()->apply_source();
  return DS_OK;
}

HRESULT IDirectSound3DBuffer8::SetPosition(float x, float y, float z, DWORD) {
  owner_->impl()->p3d.vPosition = {x, y, z};
  owner_->impl()->apply_source();
  return DS_OK;
}

HRESULT IDirectSound3DBuffer8::SetMode(DWORD mode, DWORD) {
  if (mode > DS3DMODE_DISABLE) return DSERR_INVALIDPARAM;
  owner_->impl()->p3d.dwMode = mode;
  owner_->impl()->apply_source();
  return DS_OK;
}

// ---------------------------------------------------------------------------------------------
// Listener

void IDirectSoundBuffer8::Impl::apply_listener() {
  const DS3DLISTENER& l = listener;
  alListener3f(AL_POSITION, l.vPosition.x, l.vPosition.y, -l.vPosition.z);
  alListener3f(AL_VELOCITY, l.vVelocity.x, l.vVelocity.y, -l.vVelocity.z);
  // OpenAL takes the orientation as six floats, the front vector followed by the up vector.
  float orient[6] = {l.vOrientFront.x, l.vOrientFront.y, -l.vOrientFront.z,
                     l.vOrientTop.x,   l.vOrientTop.y,   -l.vOrientTop.z};
  alListenerfv(AL_ORIENTATION, orient);
  alDopplerFactor(l.flDopplerFactor);
  if (ds) {
    // OpenAL has no rolloff setting on the listener, so the factor is stored on the sound object
    // and every registered buffer applies its settings again to pick it up.
    ds->impl()->rolloff = l.flRolloffFactor;
    for (IDirectSoundBuffer8* b : ds->impl()->buffers) b->impl()->apply_source();
  }
}

DWORD IDirectSound3DListener8::AddRef() { return owner_->AddRef(); }
DWORD IDirectSound3DListener8::Release() { return owner_->Release(); }

HRESULT IDirectSound3DListener8::GetAllParameters(DS3DLISTENER* out) {
  if (!out || out->dwSize != sizeof(DS3DLISTENER)) return DSERR_INVALIDPARAM;
  auto* b = owner_->impl();
  *out = b->listener_pending ? b->listener_deferred : b->listener;
  return DS_OK;
}

namespace {
// Takes a complete listener state, either parking it or making it current. Because the
// single-value setters build on listener_base, an immediate change also brings in what was
// pending: a deferred SetPosition followed by an immediate SetRolloffFactor applies both.
HRESULT listener_change(IDirectSoundBuffer8::Impl* b, const DS3DLISTENER& next, DWORD apply) {
  if (apply == DS3D_DEFERRED) {
    b->listener_deferred = next;
    b->listener_pending = true;
    return DS_OK;
  }
  b->listener = next;
  b->listener_pending = false;
  b->apply_listener();
  return DS_OK;
}
DS3DLISTENER listener_base(IDirectSoundBuffer8::Impl* b) {
  // Starting from the pending state lets several deferred setters add up; starting from the
  // current one would drop the earlier changes.
  return b->listener_pending ? b->listener_deferred : b->listener;
}
}  // namespace

HRESULT IDirectSound3DListener8::SetAllParameters(const DS3DLISTENER* in, DWORD apply) {
  if (!in || in->dwSize != sizeof(DS3DLISTENER) || in->flDistanceFactor <= 0.0f || in->flRolloffFactor < 0.0f ||
      in->flRolloffFactor > 10.0f || in->flDopplerFactor < 0.0f || in->flDopplerFactor > 10.0f)
    return DSERR_INVALIDPARAM;
  // The caller's structure replaces the whole state, including any changes still pending.
  return listener_change(owner_->impl(), *in, apply);
}

HRESULT IDirectSound3DListener8::SetDistanceFactor(float f, DWORD apply) {
  if (!(f > 0.0f)) return DSERR_INVALIDPARAM;
  DS3DLISTENER l = listener_base(owner_->impl());
  l.flDistanceFactor = f;
  return listener_change(owner_->impl(), l, apply);
}

HRESULT IDirectSound3DListener8::SetRolloffFactor(float f, DWORD apply) {
  if (f < 0.0f || f > 10.0f) return DSERR_INVALIDPARAM;
  DS3DLISTENER l = listener_base(owner_->impl());
  l.flRolloffFactor = f;
  return listener_change(owner_->impl(), l, apply);
}

HRESULT IDirectSound3DListener8::SetPosition(float x, float y, float z, DWORD apply) {
  DS3DLISTENER l = listener_base(owner_->impl());
  l.vPosition = {x, y, z};
  return listener_change(owner_->impl(), l, apply);
}

HRESULT IDirectSound3DListener8::SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz,
                                                DWORD apply) {
  DS3DLISTENER l = listener_base(owner_->impl());
  l.vOrientFront = {fx, fy, fz};
  l.vOrientTop = {tx, ty, tz};
  return listener_change(owner_->impl(), l, apply);
}

HRESULT IDirectSound3DListener8::CommitDeferredSettings() {
  auto* b = owner_->impl();
  // Applying through listener_change also clears the pending flag, so a second commit does
  // nothing.
  if (b->listener_pending) listener_change(b, b->listener_deferred, DS3D_IMMEDIATE);
  return DS_OK;
}

// ---------------------------------------------------------------------------------------------
// Host controls

namespace dsound8_host {
// Selects the output for the next DirectSoundCreate8; a sound object that already exists keeps its
// device. The functions are loaded here so that a missing extension shows up before creation.
bool use_loopback(int rate) {
  if (rate <= 0) return false;
  if (!gLoopback.open && !gLoopback.load()) return false;
  gLoopbackRate = rate;
  return true;
}
void use_default_device() { gLoopbackRate = 0; }
void set_default_device_missing(bool missing) { gDefaultDeviceMissing = missing; }

bool render(float* out, int frames) {
  // Needs a live object made in loopback mode, and out must have room for two floats per frame.
  if (!gLive || !gLive->impl()->loopback || frames < 0) return false;
  gLoopback.render(gLive->impl()->device, out, frames);
  return true;
}
std::vector<float> render(int frames) {
  std::vector<float> out(size_t(frames < 0 ? 0 : frames) * 2, 0.0f);
  // An empty result means failure, or that no frames were asked for.
  if (!render(out.data(), frames)) out.clear();
  return out;
}
void set_new_buffers_lost(bool lost) { gNewBuffersLost = lost; }
int restore_count() { return gRestoreCount; }
int bound_sources() {
  if (!gLive) return 0;
  int n = 0;
  // Counts without polling, so a one-shot that has ended is included until some call to its poll
  // releases the source.
  for (IDirectSoundBuffer8* b : gLive->impl()->buffers) n += b->impl()->source ? 1 : 0;
  return n;
}
}  // namespace dsound8_host
