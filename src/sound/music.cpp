// Music tracks and movies by id.
#include "sound/music.h"

#include <bit>

#include "core/inputxb.h"
#include "core/platform/asyncfile.h"
#include "pc/binkmovie.h"
#include "sound/binkmusic.h"
#include "sound/sndneeds.h"
#include "sound/sndsys.h"

// Turns requests for music, by table row, by kind for the current mission or for the dossier, into
// one open stream, and plays movies by id. A request opens its track and sets a pending flag; the
// next musicUpdate starts the stream, so the update must keep running for a track to be heard.
// Score and dossier tracks share that stream, so a request of either sort closes what was open.
// During a load, score requests wait in a single deferred slot, and the update moves a playing
// track there too, until musicPlayDeferred replays it.
float gMusicLevel = 1.0f;
float gMusicMovieLevel = 1.0f;
int32_t gMusicTrack = -1;
int32_t gMusicKind = -1;
// Bit 0 belongs to no entry of kMovies, whose unlock bits run from 1 to 21, so the count starts at
// 1 before a movie is played.
uint32_t gMovieUnlocks = 1;
uint16_t gMovieUnlockCount = 1;
MUSIC_DEFERRED gMusicDeferred = {0, 0, 0};

// The score's tracks. The names are this program's own stems, except the four speech tracks;
// 42-73 are the sixteen dossier biographies, each followed by its second variant.
const MUSIC_TRACK gMusicTracks[MUSIC_TRACK_COUNT] = {
    {"M2_ACTION_A", 0x4, 7},    {"M3_BOSS_HALL", 0x8, 2},   {"M1_THEME_DOCKS", 0xA, 0},
    {"M3_INTRIGUE_A", 0x18, 8}, {"M1_AMB_YARD", 0x2, 1},     {"M3_AMB_LAB", 0x8, 1},
    {"M4_ACTION_A", 0x10, 7},   {"M3_SPEECH_A", 0x8, 3},     {"M3_SPEECH_B", 0x8, 3},
    {"M3_SPEECH_C", 0x8, 3},    {"M3_SPEECH_D", 0x8, 3},     {"M3_ACTION_A", 0x8, 7},
    {"M4DISG", 0x10, 3},        {"M4_AMB_VAULT", 0x10, 1},   {"M4_AMB_SHAFT", 0x10, 1},
    {"M4_THEME_TOWER", 0x10, 0}, {"M4_BOSS_ROOF", 0x10, 2},  {"SCORE_01", -1, 4},
    {"SCORE_02", -1, 4},        {"SCORE_03", -1, 4},         {"M6_THEME_SNOW", 0x40, 0},
    {"M1_BOSS_PIT", 0x42, 2},   {"M8_BOSS_CORE", 0x102, 2},  {"M7_BOSS_RIG", 0x82, 2},
    {"M7_AMB_RIG", 0x80, 1},    {"SCORE_04", -1, 4},         {"SCORE_05", -1, 4},
    {"SCORE_06", -1, 4},        {"SCORE_07", -1, 4},         {"SCORE_08", -1, 4},
    {"SCORE_09", -1, 4},        {"SCORE_10", -1, 4},         {"SCORE_11", -1, 4},
    {"SCORE_12", -1, 4},        {"SCORE_13", -1, 4},         {"SCORE_14", -1, 4},
    {"SCORE_15", -1, 4},        {"SCORE_16", -1, 4},         {"SCORE_17", -1, 4},
    {"CS_SCORE_A", -1, 4},      {"CS_SCORE_B", -1, 4},       {"CS_SCORE_C", -1, 4},
    {"xbio01a", -1, 4},         {"xbio01b", -1, 4},          {"xbio02a", -1, 4},
    {"xbio02b", -1, 4},         {"xbio03a", -1, 4},          {"xbio03b", -1, 4},
    {"xbio04a", -1, 4},         {"xbio04b", -1, 4},          {"xbio05a", -1, 4},
    {"xbio05b", -1, 4},         {"xbio06a", -1, 4},          {"xbio06b", -1, 4},
    {"xbio07a", -1, 4},         {"xbio07b", -1, 4},          {"xbio08a", -1, 4},
    {"xbio08b", -1, 4},         {"xbio09a", -1, 4},          {"xbio09b", -1, 4},
    {"xbio10a", -1, 4},         {"xbio10b", -1, 4},          {"xbio11a", -1, 4},
    {"xbio11b", -1, 4},         {"xbio12a", -1, 4},          {"xbio12b", -1, 4},
    {"xbio13a", -1, 4},         {"xbio13b", -1, 4},          {"xbio14a", -1, 4},
    {"xbio14b", -1, 4},         {"xbio15a", -1, 4},          {"xbio15b", -1, 4},
    {"xbio16a", -1, 4},         {"xbio16b", -1, 4},          {"M2_BOSS_YARD", 0x4, 2},
    {"M4_THEME_STREETS", 0x10, 0}, {"M3_THEME_LAB", 0x8, 0}, {"M1_THEME_DOCKS_B", 0x2, 0},
    {"M2_THEME_DEPOT", 0x4, 0}, {"M3_THEME_LAB_B", 0x8, 0},  {"M4_THEME_TOWER_B", 0x10, 0},
    {"M3_THEME_LAB_C", 0x8, 0}, {"M4_THEME_TOWER_C", 0x10, 0}, {"M1_ACTION_A", 0x2, 7},
    {"M2_THEME_DEPOT_B", 0x4, 0}, {"M2_THEME_DEPOT_C", 0x4, 0}, {"M7_THEME_RIG", 0x80, 0},
    {"M3ENDDCAM", 0x8, 3},      {"M3ENDDCAM_F", 0x8, 3},     {"M4DISG_F", 0x10, 3},
};

namespace {

constexpr int32_t kFrench = 1;
constexpr uint32_t kSubtitleSpeed = 100;

bool plain_loading_busy() { return !async_is_file_closed(); }
bool (*gLoadingBusy)() = plain_loading_busy;
bool no_boss_panel() { return false; }
bool (*gBossPanelShown)() = no_boss_panel;

// Set once a track has been requested and cleared by the update that starts it, or by musicStop.
bool gStartPending = false;
bool gPlaying = false;
bool gLoopTrack = false;
bool gDossierPending = false;
int32_t gDossierTrack = -1;
bool gDossierLoop = false;
// The dossier track to queue when the current stream finishes, or -1 for none.
int32_t gFollowUp = -1;

struct Movie {
  const char* name;
  // The bit set in gMovieUnlocks when the movie is played; -1 sets none.
  int32_t bit;
};
// Ids 0 to 32; -1 and ids not listed are handled by movieName.
const Movie kMovies[33] = {
    {"DUNLOGO", -1}, {"CS_17", 13},     {"CS_12", 10},  {"CS_5B", 5},   {"TROVAN", -1},   {"CS_1", -1},
    {"CS_1B", 2},    {"CS_26", -1},     {"CS_6", 6},    {"CS_10b", 7},  {"CS_11", 8},     {"CS_31_1", -1},
    {"CS_2", 3},     {"CS_3b", 4},      {"CS_4", -1},   {"CS_11b", 9},  {"CS_13", 11},    {"CS_15", 12},
    {"CS_17b", 14},  {"CS_18a", 15},    {"CS_18b", 16}, {"CS_28", 17},  {"CS_30", 19},    {"CS_31", 20},
    {"ATTRACT", -1}, {"CS_30x", 18},    {"CS_1c", 1},   {"CS_32", 21},  {"QZLOGO", -1},   {"OUTTAKE1", -1},
    {"OUTTAKE2", -1}, {"OUTTAKE3", -1}, {nullptr, -1},
};

// Ids come from callers unchecked, so a row outside the table gives null and the request is
// dropped.
const MUSIC_TRACK* track_of(int32_t track) {
  return track >= 0 && track < MUSIC_TRACK_COUNT ? &gMusicTracks[track] : nullptr;
}

}  // namespace

// Null puts the file-reader test back, so gLoadingBusy can be called without a check.
void musicSetLoadingTest(bool (*busy)()) { gLoadingBusy = busy ? busy : plain_loading_busy; }
bool musicLoadingBusy() { return gLoadingBusy(); }
void musicSetBossPanelTest(bool (*shown)()) { gBossPanelShown = shown ? shown : no_boss_panel; }

void musicInit() {
  // The volume settings are percentages: 75 becomes 0.75.
  gMusicLevel = float(gMusicVolume) / 100.0f;
  gMusicMovieLevel = float(gMovieVolume) / 100.0f;
  BinkMusic_Init();
  gFollowUp = -1;
  gStartPending = gPlaying = gLoopTrack = false;
  gDossierPending = gDossierLoop = false;
  gMusicDeferred.pending = 0;
}

void musicShutdown() { BinkMusic_Shutdown(); }

void musicPlayTrack(int32_t track, int32_t loop) {
  if (musicLoadingBusy()) {
    // There is one slot, so a later request during the same load replaces this one. The id is
    // stored before the French swap below, which the replay then applies.
    gMusicDeferred = {1, int16_t(track), uint8_t(loop != 0)};
    return;
  }
  // Two speech tracks have their own French rows. gMusicTrack keeps the swapped id, which is why
  // the load tests elsewhere check 88 as well as 87.
  if (textGetLanguage() == kFrench) {
    if (track == 87) track = 88;
    if (track == 12) track = 89;
  }
  const MUSIC_TRACK* t = track_of(track);
  if (!t) return;  // not a row of the table
  BinkMusic_Queue(t->name, loop);
  // The stream may last have played at the dossier level, so the score's level is set for each
  // track.
  BinkMusic_SetVolume(gMusicLevel);
  if (track == 87 || track == 88) subtitlesStartSpeech(108, kSubtitleSpeed);
  if (track == 12 || track == 89) subtitlesStartSpeech(865, kSubtitleSpeed);
  gMusicTrack = track;
  gLoopTrack = loop != 0;
  gStartPending = true;
}

// Plays a track of the kind for the current mission: the first match when n is -1, otherwise match
// n counted from 0. In mission 3 (bit 0x8), kind 3 with n 1 passes row 7 and plays row 8,
// M3_SPEECH_B. Asking again for the kind asked for last does nothing, and a shown boss panel
// blocks only requests with n -1.
void musicPlayKindForMission(int32_t kind, int32_t n) {
  if ((n == -1 && gBossPanelShown()) || kind == gMusicKind) return;
  const uint32_t mission = gMission & 0xFFFF;
  // The mask is 16 bits wide, so a higher mission number has no bit to test.
  if (mission > 15) return;
  int32_t seen = 0;
  for (int32_t i = 0; i < MUSIC_TRACK_COUNT; ++i) {
    const MUSIC_TRACK& t = gMusicTracks[i];
    // A mask of -1 becomes 0xFFFF and so matches every mission.
    if (!(uint16_t(t.missions) & (1u << mission)) || t.kind != kind) continue;
    if (n == -1 || seen == n) {
      // Speech plays once; the other kinds loop.
      musicPlayTrack(i, kind != 3);
      gMusicKind = kind;
      return;
    }
    ++seen;
  }
}

// Unlike musicPlayTrack this has no loading test, so the track is opened at once, at the movie
// level.
void musicPlayDossierTrack(int32_t track, int32_t loop, int32_t followUp) {
  const MUSIC_TRACK* t = track_of(track);
  if (!t) return;
  BinkMusic_Queue(t->name, loop);
  BinkMusic_SetVolume(gMusicMovieLevel);
  gDossierTrack = track;
  gDossierLoop = loop != 0;
  gFollowUp = followUp;
  gDossierPending = true;
}

void musicUpdate() {
  if (gStartPending) {
    BinkMusic_Start();
    gPlaying = true;
    gStartPending = false;
  } else if (!musicLoadingBusy()) {
    musicIdleSleep();
  } else if (gPlaying && BinkMusic_GetStatus() == 1 && gMusicTrack != 87 && gMusicTrack != 88) {
    const int32_t track = gMusicTrack;
    const bool loop = gLoopTrack;
    musicStop();
    gPlaying = false;
    gMusicDeferred = {1, int16_t(track), uint8_t(loop)};
  }
  if (gDossierPending) {
    BinkMusic_Start();
    gPlaying = true;
    gDossierPending = false;
  } else {
    musicIdleSleep();
    // Only a stream that does not loop reaches status 2. With track 42 and follow-up 43, this
    // update queues 43 and the next one starts it; 43 gets no follow-up of its own, so the chain
    // ends there.
    if (BinkMusic_GetStatus() == 2) {
      if (gFollowUp != -1) {
        const int32_t next = gFollowUp;
        gFollowUp = -1;
        musicPlayDossierTrack(next, 0, -1);
      } else {
        BinkMusic_Stop();
      }
    }
  }
}

void musicPause() { BinkMusic_Pause(1); }
void musicResume() { BinkMusic_Pause(0); }

void musicSetVolume(float volume) {
  gMusicLevel = volume;
  BinkMusic_SetVolume(volume);
}
// Leaves gMusicLevel alone, so musicRestoreVolume can return to it after a temporary change.
void musicApplyVolume(float volume) { BinkMusic_SetVolume(volume); }
void musicRestoreVolume() { BinkMusic_SetVolume(gMusicLevel); }
void musicSetMovieVolume(float volume) { bink_movie_set_volume(volume); }

// Clearing the pending flag keeps the next update from treating the closed track as started. The
// three stops close the same stream and differ in which pending flag they clear.
void musicStop() {
  BinkMusic_Stop();
  gStartPending = false;
}
void musicStopDossierTrack() {
  BinkMusic_Stop();
  gDossierPending = false;
}
void musicStopStream() { BinkMusic_Stop(); }
bool musicStreamFinished() { return BinkMusic_GetStatus() == 2; }
void musicEmptyHook() {}

bool musicPauseForLoad() {
  if (!gPlaying || gMusicTrack == 87 || gMusicTrack == 88) return false;
  const int32_t track = gMusicTrack;
  const bool loop = gLoopTrack;
  musicStop();
  // Cleared so that a second call during the same load answers false and leaves the deferred
  // request as it is.
  gPlaying = false;
  gMusicDeferred = {1, int16_t(track), uint8_t(loop)};
  return true;
}

void musicPlayDeferred() {
  if (!gMusicDeferred.pending) return;
  // Cleared before the replay, because musicPlayTrack fills the slot again if loading is still
  // busy; clearing it afterwards would lose that request.
  gMusicDeferred.pending = 0;
  musicPlayTrack(gMusicDeferred.track, gMusicDeferred.loop);
}

const char* movieName(int32_t id) {
  if (id == -1) return "Fennwick";
  if (id < 0 || id > 32) return kMovies[0].name;
  return kMovies[id].name;
}

int32_t movieUnlockBit(int32_t id) { return id >= 0 && id <= 32 ? kMovies[id].bit : -1; }

void moviePlay(int32_t id) {
  inputCopyMasterPad();
  const char* name = movieName(id);
  const int32_t bit = movieUnlockBit(id);
  // Unlocked before playback, so the bit is set even when there is no player. From the initial 1,
  // movie 12 (bit 3) gives 9 and a count of 2; playing it again changes nothing.
  if (bit >= 0) gMovieUnlocks |= 1u << bit;
  inputStopRumble();
  gMovieUnlockCount = uint16_t(std::popcount(gMovieUnlocks & 0x1FFFFFFu));
  musicStopStream();
  sndsys_stop_all();
  inputCopyMasterPad();
  // With the stream already closed, this update uses up any pending start without a sound, so the
  // track does not start after the movie.
  musicUpdate();
  if (gBinkMovie) gBinkMovie->Play(name, 1, 0x4008000, 0, uint32_t(id));
}

bool musicPlaying() { return gPlaying; }
bool musicLooping() { return gLoopTrack; }
bool musicStartPending() { return gStartPending; }
bool musicDossierPending() { return gDossierPending; }
int32_t musicFollowUp() { return gFollowUp; }
