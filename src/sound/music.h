#pragma once
// Music tracks and movies by id: the compiled table of 90 tracks (name, missions, kind), the
// requests by index, by kind for the current mission and for the dossier, the deferral of a
// request made while a level group loads, and the movies by id with their unlock bits.
#include <cstdint>

struct MUSIC_TRACK {
  const char* name;  // the file stem under the music folder
  int16_t missions;  // bit n: mission n (1..8); -1 every mission
  int16_t kind;      // 0 themes and ambiences, 1 ambiences, 2 boss fights, 3 speech, 4 every
                     // mission, 7 action, 8 intrigue
};
constexpr int32_t MUSIC_TRACK_COUNT = 90;
extern const MUSIC_TRACK gMusicTracks[MUSIC_TRACK_COUNT];

// The request made while loading, replayed by the level-group loader when loading ends.
struct MUSIC_DEFERRED {
  uint8_t pending;
  int16_t track;
  uint8_t loop;
};
extern MUSIC_DEFERRED gMusicDeferred;

extern float gMusicLevel;       // the music volume 0..1
extern float gMusicMovieLevel;  // the movie volume 0..1 (dossier tracks)
extern int32_t gMusicTrack;     // the track asked for last; -1 none
extern int32_t gMusicKind;      // the kind asked for last by the kind call
extern uint32_t gMovieUnlocks;  // one bit per story movie; initial 1
extern uint16_t gMovieUnlockCount;  // set bits among bits 0-24; initial 1

void musicInit();
void musicShutdown();
void musicPlayTrack(int32_t track, int32_t loop);
void musicPlayKindForMission(int32_t kind, int32_t n);
void musicPlayDossierTrack(int32_t track, int32_t loop, int32_t followUp);
void musicUpdate();
void musicPause();
void musicResume();
void musicSetVolume(float volume);
void musicApplyVolume(float volume);
void musicRestoreVolume();
void musicSetMovieVolume(float volume);
void musicStop();
void musicStopDossierTrack();
void musicStopStream();
bool musicStreamFinished();
void musicEmptyHook();
// The level-group loader's replay of the deferred request.
void musicPlayDeferred();
// A load starts: a playing track other than the two speech tracks (87, 88) is stopped and kept
// as the deferred request, with its looped flag, to be played again after the load. Answers
// whether one was.
bool musicPauseForLoad();
// Plays a full-screen movie by id and returns when it has ended.
void moviePlay(int32_t id);

// The movie of an id: its name (null for id 32, the player's own logo) and its unlock bit (-1
// none). Ids not listed play the publisher logo, as id 0.
const char* movieName(int32_t id);
int32_t movieUnlockBit(int32_t id);

// Loading counts as busy while this answers true; the level code installs the full test (its
// level-group requests and stacked loads). Until then: while the file reader has a file open.
void musicSetLoadingTest(bool (*busy)());
bool musicLoadingBusy();
// Whether the boss health panel is shown (bit 0 of the HUD's boss flags); the HUD installs the
// test. Until then no panel is shown.
void musicSetBossPanelTest(bool (*shown)());
// Read-outs of the music state.
bool musicPlaying();
bool musicLooping();  // the playing track loops
bool musicStartPending();
bool musicDossierPending();
int32_t musicFollowUp();
