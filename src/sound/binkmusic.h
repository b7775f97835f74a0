#pragma once
// The music streamer: the one open music stream, a track opened by name under the program's
// "\music\" folder, decoded on its own thread at the file's pace into a streaming source of the
// game's sound object. The main thread queues, starts, pauses, sets the volume of and stops the
// stream; the decoding thread only decodes and waits.
#include <cstdint>

void BinkMusic_Init();
void BinkMusic_Shutdown();
// Stops any stream and opens the track (paused until started); nothing while MusicOn is 0. A
// track that failed to open is not opened again (nor its failure logged again) until another
// track is asked for.
void BinkMusic_Queue(const char* name, int32_t loop);
void BinkMusic_Start();
// Stops the decoding thread (asks it to stop and joins it), then closes the stream.
void BinkMusic_Stop();
void BinkMusic_Pause(int32_t pause);
void BinkMusic_SetVolume(float volume);
// 0 no stream; 2 finished (the last frame reached and not looping); 1 otherwise.
int32_t BinkMusic_GetStatus();
void musicIdleSleep();

// Read-outs for tests and the inspector.
bool binkmusic_music_on();
bool binkmusic_thread_alive();
int32_t binkmusic_volume();
// The open stream's path, empty when none.
const char* binkmusic_path();
struct BINK;
BINK* binkmusic_stream();
