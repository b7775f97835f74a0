// The music streamer over the decoder stand-in.
#include "sound/binkmusic.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "host/bink.h"
#include "sound/snddrv.h"
#include "sound/sndneeds.h"

namespace {

std::string gMusicDir;
HBINK gStream = nullptr;
bool gLoop = false;
int32_t gVolume = 0;
bool gMusicOn = true;
std::string gPath;
std::string gFailed;  // the track whose open failed last, not retried until another is asked for

// Shared with the decoding thread. The main thread owns stop_request (sets and clears it); the
// thread owns running and finished; alive is set by the main thread before the start and
// cleared by the thread as it ends.
std::atomic<bool> gStopRequest{false};
std::atomic<bool> gThreadAlive{false};
std::atomic<bool> gThreadRunning{false};
std::atomic<bool> gFinished{false};
std::thread gThread;

constexpr int32_t kFrench = 1;

void decode(HBINK stream, bool loop) {
  gThreadRunning.store(true);
  bool finished = false;
  while (!gStopRequest.load()) {
    BinkDoFrame(stream);
    if (stream->FrameNum == stream->Frames && !loop) {
      finished = true;
      break;
    }
    BinkNextFrame(stream);
    while (BinkWait(stream) && !gStopRequest.load()) std::this_thread::sleep_for(std::chrono::milliseconds(7));
  }
  gFinished.store(finished);
  gThreadRunning.store(false);
  gThreadAlive.store(false);
}

// Asks the thread to stop and waits for it; the stream is no longer read once this returns.
void stop_thread() {
  if (gThread.joinable()) {
    gStopRequest.store(true);
    gThread.join();
  }
  gStopRequest.store(false);
}

void start_thread() {
  if (gThread.joinable()) {
    if (gThreadAlive.load()) return;  // it still decodes
    gThread.join();                   // it ended by itself
  }
  gStopRequest.store(false);
  gFinished.store(false);
  gThreadAlive.store(true);
  gThread = std::thread(decode, gStream, gLoop);
}

}  // namespace

void BinkMusic_Init() {
  gMusicDir = std::string(pc_get_base_dir()) + "\\music\\";
  BinkSetSoundSystem(BinkOpenDirectSound, reinterpret_cast<uintptr_t>(snddrv_get_directsound()));
  if (gStream) BinkMusic_Stop();
  gStream = nullptr;
  gFailed.clear();
  gMusicOn = ini_read_int("Sound", "MusicOn", 1) != 0;
}

void BinkMusic_Shutdown() {
  BinkMusic_Stop();
  gStream = nullptr;
}

void BinkMusic_Queue(const char* name, int32_t loop) {
  if (!gMusicOn || !name) return;
  BinkMusic_Stop();
  if (gFailed == name) return;
  SoundAPI_DebugPrintf("BinkMusic_Queue(%s, %s) called\n", name, loop ? "Loop" : "Nonloop");
  std::string path = gMusicDir;
  if (textGetLanguage() == kFrench && name[0] == 'x') path += "fr_";
  path += name;
  path += ".bik";
  gStream = BinkOpen(path.c_str(), 0);
  if (!gStream) {
    SoundAPI_DebugPrintf("BinkMusic Error(%s)\n", BinkGetError());
    gFailed = name;
    return;
  }
  gFailed.clear();
  gPath = path;
  if (gVolume != 0) BinkSetVolume(gStream, 0, gVolume);
  BinkSetVideoOnOff(gStream, 0);
  gLoop = loop != 0;
  gFinished.store(false);
}

void BinkMusic_Start() {
  if (!gStream) return;
  if (gVolume != 0) BinkSetVolume(gStream, 0, gVolume);
  BinkSetVideoOnOff(gStream, 0);
  start_thread();
}

void BinkMusic_Stop() {
  if (!gStream) return;
  stop_thread();
  BinkClose(gStream);
  gStream = nullptr;
  gPath.clear();
  gFinished.store(false);
}

void BinkMusic_Pause(int32_t pause) {
  if (!gStream) return;
  if (pause) {
    stop_thread();
    BinkPause(gStream, 1);
  } else if (!gThreadAlive.load()) {
    BinkPause(gStream, 0);
    start_thread();
  }
}

void BinkMusic_SetVolume(float volume) {
  gVolume = int32_t(volume * 32768.0f);
  if (gStream) BinkSetVolume(gStream, 0, gVolume);
}

int32_t BinkMusic_GetStatus() {
  if (!gStream) return 0;
  return gFinished.load() ? 2 : 1;
}

// The music update gives the processor up when it has nothing to start, so the stream's decoding
// thread may run. A yield rather than a 1 ms sleep: the decoder has a core of its own here, and
// two sleeps a frame would cost an eighth of a 60 Hz frame for nothing.
void musicIdleSleep() { std::this_thread::yield(); }

bool binkmusic_music_on() { return gMusicOn; }
bool binkmusic_thread_alive() { return gThreadAlive.load(); }
int32_t binkmusic_volume() { return gVolume; }
const char* binkmusic_path() { return gPath.c_str(); }
BINK* binkmusic_stream() { return gStream; }
