#pragma once
// Movie and music decoder stand-in: the subset of the Bink interface the game calls (sound
// system set-up, open, frame decode and advance, frame pacing, copy into a locked surface,
// sound track choice, volume, pause, close), over FFmpeg. It opens whatever FFmpeg reads (Bink
// files among them); the file name's extension does not matter.
// Where it differs:
// - Frames: a file with a video stream has one frame per video frame; a file with sound only
//   is cut into frames of 1/30 s. FrameNum counts from 1; Frames is the container's count,
//   lowered to the last frame really decoded when the file ends early.
// - Sound: the chosen track is resampled to 16-bit stereo and queued on one streaming OpenAL
//   source in the context of the live DirectSound stand-in, so it mixes with the effects (and
//   the loopback device hears it in tests). With no sound object alive the movie is silent.
// - Pacing: BinkWait follows the sound's playback position while the sound plays, and the wall
//   clock otherwise (no sound, or the sound ran dry). Sound is decoded ahead of the picture by a
//   quarter of a second so the source does not run dry between frames.
// - BinkNextFrame on the last frame seeks back to the start (looping).
// - Opening from memory: only the built-in logo image (BinkLogoAddress) opens that way, since
//   the call carries no size; bink_host::open_memory opens any image with its size.
// - Not thread-safe across handles' owners: one thread decodes a handle at a time; BinkSetVolume
//   may come from another thread while it decodes.
#include <cstddef>
#include <cstdint>

class IDirect3DSurface8;

struct BINK {
  uint32_t Width = 0, Height = 0;  // picture size, 0 x 0 without video
  uint32_t Frames = 0;             // number of frames
  uint32_t FrameNum = 0;           // the current frame, 1..Frames
  uint32_t FrameRate = 0, FrameRateDiv = 1;  // frames per second = FrameRate / FrameRateDiv
  uint32_t NumTracks = 0;          // sound tracks in the file
  struct Impl;
  Impl* impl = nullptr;
};
using HBINK = BINK*;

// Open flags.
constexpr uint32_t BINKSNDTRACK = 0x4000;       // play the track chosen by BinkSetSoundTrack
constexpr uint32_t BINKFROMMEMORY = 0x4000000;  // the name is a memory image (the logo only)

// Copy flags: the low four bits name the destination's pixel layout (our own numbers); the
// high bits are accepted and ignored.
constexpr uint32_t BINKSURFACE32 = 3;    // 32 bits, bytes blue, green, red, unused
constexpr uint32_t BINKSURFACE32A = 4;   // 32 bits, bytes blue, green, red, alpha (opaque)
constexpr uint32_t BINKSURFACE565 = 10;  // 16 bits, 5-6-5
constexpr uint32_t BINKSURFACE555 = 9;   // 16 bits, x-5-5-5
constexpr uint32_t BINKSURFACEMASK = 15;
constexpr uint32_t BINKCOPYALL = 0x80000000u;
constexpr uint32_t BINKNOSKIP = 0x00080000u;

// The sound output: BinkOpenDirectSound names the DirectSound stand-in's output; the parameter
// is the sound object (or 0 for whichever object is alive).
using BINKSNDSYSOPEN = void* (*)(uintptr_t param);
void* BinkOpenDirectSound(uintptr_t param);
int32_t BinkSetSoundSystem(BINKSNDSYSOPEN open, uintptr_t param);

// Opens a file (a game path, mapped to the disk as every game path is); null on failure, with
// the reason kept for BinkGetError.
HBINK BinkOpen(const char* name, uint32_t flags);
// The reason the last open failed.
const char* BinkGetError();
void BinkClose(HBINK bink);
// Decodes the current frame (picture and the sound up to it); 0 when done, 1 when it failed.
int32_t BinkDoFrame(HBINK bink);
// Advances to the next frame; from the last frame back to the first.
void BinkNextFrame(HBINK bink);
// Non-zero while it is too early to show the current frame.
int32_t BinkWait(HBINK bink);
// 1 pauses the sound and the clock, 0 resumes them; returns the new state.
int32_t BinkPause(HBINK bink, int32_t pause);
// Volume of a track, 32768 full (higher is clamped there), 0 silent.
void BinkSetVolume(HBINK bink, uint32_t track, int32_t volume);
// 0: the picture is not decoded (sound only); 1: decoded.
void BinkSetVideoOnOff(HBINK bink, int32_t on);
// Chooses the sound track (the first of the list) for the next open with BINKSNDTRACK.
void BinkSetSoundTrack(uint32_t total, const uint32_t* tracks);
// The memory image of the built-in logo: a single still picture without sound.
void* BinkLogoAddress();
// The copy flags for a surface's pixel format (BINKSURFACE32 for unknown formats).
uint32_t BinkDX8SurfaceType(IDirect3DSurface8* surface);
// Writes the last decoded picture at (x, y) into a buffer of destHeight rows of pitch bytes;
// what would fall outside the buffer is cut off. 0 when something was written.
int32_t BinkCopyToBuffer(HBINK bink, void* dest, int32_t pitch, uint32_t destHeight, uint32_t x, uint32_t y,
                         uint32_t flags);

// Host controls for tests and fuzzing.
namespace bink_host {
// Opens an image in memory (copied); flags as BinkOpen's (BINKFROMMEMORY is implied).
HBINK open_memory(const uint8_t* data, size_t size, uint32_t flags);
// Seconds of sound queued on the handle's source and not yet played (0 without sound).
double queued_seconds(HBINK bink);
// The handle's sound track index in the file's sound streams, -1 without sound.
int32_t sound_track(HBINK bink);
// The source's gain as set by the volume, -1 without sound.
float gain(HBINK bink);
// FFmpeg's own log: silent, or its errors on standard error. Without a call only fatal
// messages show.
void set_quiet(bool quiet);
}  // namespace bink_host
