// The game entry, the command line and its options, the start-up sequence, the frame loop that
// drives the handler stack, and the shutdown.
#include "game/mainloop.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/ai.h"
#include "core/gamestate.h"
#include "core/main.h"
#include "core/inputxb.h"
#include "core/inspector.h"
#include "core/platform/asyncfile.h"
#include "core/platform/vyx/pcfile.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "core/xbinput.h"
#include "frontend/fe_main.h"
#include "frontend/frontend.h"
#include "frontend/previewer.h"
#include "frontend/savegame.h"
#include "game/game.h"
#include "game/hooks.h"
#include "game/winmain.h"
#include "level/mission.h"
#include "pc/binkmovie.h"
#include "pc/pcrend.h"
#include "pc/pcscreenfx.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "psys/fxprims.h"
#include "psys/shockwave.h"
#include "psys/glass.h"
#include "psys/weather.h"
#include "render/Print.h"
#include "render/all.h"
#include "render/model.h"
#include "render/object.h"
#include "render/renderxbox.h"
#include "render/text.h"
#include "render/vramtex.h"
#include "render/world.h"
#include "render/xbrendlist.h"
#include "sound/music.h"
#include "sound/sndbank.h"
#include "sound/snddrv.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"
#include "sound/sndsys.h"

// ---------------------------------------------------------------- globals

int32_t gMissionOption = 0;
// An offset added to the start point the mission loader leaves; 0 changes nothing.
int32_t gStartPointOption = 0;
// Replaces the start point outright, after the offset is added; -1 means none was chosen.
int32_t gActStartPoint = -1;
int32_t gLoadAllParticles = 0;
int32_t gGodMode = 0;

// Indexed by act, with entry 0 unused. Acts 7 and 8 lead back to missions 1 and 2.
const int32_t actMissionTable[9] = {-1, 1, 2, 3, 4, 5, 6, 1, 2};
const int32_t actStartPointTable[7][7] = {
    {-1, -1, -1, -1, -1, -1, -1},  // no mission 0
    {0, 29, 31, 34, 38, -1, -1},   {-1, 55, 56, 57, 58, 59, -1}, {-1, 0, 1, 2, 3, 4, -1},
    {-1, 16, 17, 18, 19, 20, 21},  {22, 67, 68, -1, -1, -1, -1}, {-1, 79, -1, -1, -1, -1, -1},
};

namespace {
constexpr int32_t kMissionCount = 8;  // entries of the level list

// ---- command line ----
char gCommandCopy[MAIN_COMMAND_LINE_SIZE];
// These point into gCommandCopy, so splitting the command line again changes the words behind an
// argv handed out earlier.
char* gArgs[MAIN_MAX_ARGS];
char gLanguagePath[128];

// ---- loop ----
bool gPreviousPassDrawn = true;
// Counts drawn frames; 0 means no limit.
uint32_t gFrameLimit = 0;
uint32_t gFrameLimitBase = 0;  // gTotalFrameCount when the frame loop began
void (*gFrameLimitHook)() = nullptr;
MainPassHook gPassBeginHook = nullptr;
MainPassHook gPassEndHook = nullptr;
}  // namespace

// ---------------------------------------------------------------- command line and options

void mainSplitCommandLine(int32_t* argc, char*** argv) {
  const char* line = GetCommandLine();
  if (!line) line = "";
  // The copy holds at most its size less one; longer input is cut there.
  std::snprintf(gCommandCopy, sizeof gCommandCopy, "%s", line);
  size_t length = std::strlen(gCommandCopy);
  // Each blank becomes a terminator, which cuts the copy into words in place. Quotes have no
  // meaning here, so a quoted name with a blank in it becomes two words.
  for (size_t i = 0; i < length; ++i)
    if (std::isspace(uint8_t(gCommandCopy[i]))) gCommandCopy[i] = 0;
  int32_t count = 0;
  for (size_t i = 0; i < length; ++i) {
    // A word starts at a character that is first in the copy or follows a terminator. "GOD  ACT
    // 2.3" gives words at offsets 0, 5 and 9.
    if (gCommandCopy[i] && (i == 0 || !gCommandCopy[i - 1])) {
      if (count == MAIN_MAX_ARGS) {
        plat_debug_printf("Command line has more than %d words: the rest is ignored\n", MAIN_MAX_ARGS);
        break;
      }
      gArgs[count++] = &gCommandCopy[i];
    }
  }
  // Clears words left over from an earlier, longer split.
  for (int32_t i = count; i < MAIN_MAX_ARGS; ++i) gArgs[i] = nullptr;
  if (argc) *argc = count;
  if (argv) *argv = gArgs;
}

namespace {
void setMission(int32_t mission) {
  gMissionOption = mission;
  // Only the low 16 bits hold the mission; the flags above them are kept.
  gMission = (gMission & 0xFFFF0000u) | (uint32_t(mission) & 0xFFFFu);
}

void optionMission(const char* value) {
  int n = 0;
  if (std::sscanf(value, "%d", &n) != 1) {
    plat_debug_printf("MISSION %s is not a number: ignored\n", value);
    return;
  }
  if (n < 1 || n > kMissionCount) {
    plat_debug_printf("MISSION %d is not a mission (1 to %d): ignored\n", n, kMissionCount);
    return;
  }
  setMission(n);
}

void optionAct(const char* value) {
  int act = 0, start = 0;
  if (std::sscanf(value, "%i.%i", &act, &start) != 2) {
    plat_debug_printf("ACT %s is not act.startpoint: ignored\n", value);
    return;
  }
  // These bounds keep both table lookups in range: acts 1 to 8 lead to missions 1 to 6, each with
  // a row of seven start points.
  if (act < 1 || act > 8 || start < 0 || start > 6) {
    plat_debug_printf("ACT %d.%d is not in the act tables: ignored\n", act, start);
    return;
  }
  int32_t mission = actMissionTable[act];
  setMission(mission);
  // May store -1, in which case the mission is still set and starts where the loader puts it.
  gActStartPoint = actStartPointTable[mission][start];
  plat_debug_printf("Starting Act %d Startpoint %d: Mission %d Startpoint %d\n", act, start, mission,
                    gStartPointOption);
}

void optionStartPoint(const char* value) {
  int n = 0;
  // Unlike MISSION's %d, %i takes the base from the prefix: "0x10" is 16 and "010" is 8.
  if (std::sscanf(value, "%i", &n) != 1) {
    plat_debug_printf("STARTPOINT %s is not a number: ignored\n", value);
    return;
  }
  gStartPointOption = n;
}
}  // namespace

// Names match in any letter case, and words that match no option are passed over. Each table row
// has either a value function or a flag function, so testing flag is enough to tell them apart. A
// value option that is the last word does nothing.
void mainParseOptions(int32_t argc, char** argv) {
  struct Option {
    const char* name;
    void (*withValue)(const char*);
    void (*flag)();
  };
  static const Option options[] = {
      {"MISSION", optionMission, nullptr},
      {"ACT", optionAct, nullptr},
      {"STARTPOINT", optionStartPoint, nullptr},
      {"LOAD_ALL_PARTICLES", nullptr, [] { gLoadAllParticles = 1; }},
      {"GOD", nullptr,
       [] {
         gPlayerInvulnerable = 1;
         gUnlockAllDoors = 1;
         gPlayerInvisible = 1;
         gGodMode = 1;
       }},
      {"NOMUSIC", nullptr, [] { pc_settings_set_no_music(); }},  // music volume 0, file kept
      {"SHOW_PARTICLE_STATS", nullptr, [] { gShowParticleStats = 1; }},
      {"PREVIEW", nullptr, [] { gPreviewMode = true; }},  // the model previewer in place of the front end
  };
  if (!argv) return;
  for (int32_t i = 0; i < argc; ++i) {
    const char* word = argv[i];
    if (!word) continue;
    // A value consumed by an option is also compared with the options that follow it.
    for (const Option& o : options) {
      if (::strcasecmp(word, o.name) != 0) continue;
      if (o.flag) {
        o.flag();
      } else if (i + 1 < argc && argv[i + 1]) {
        // Moves the outer index past the value, while the inner loop goes on with the value as its
        // word. With "MISSION GOD", optionMission refuses "GOD", and the later GOD row then
        // matches it and is switched on.
        word = argv[++i];
        o.withValue(word);
      }
    }
  }
}

// Puts the option variables back to their starting values. gMission, which MISSION and ACT also
// write, and the setting behind NOMUSIC are not among them.
void mainResetOptions() {
  gTextLanguage = 0;
  gMissionOption = 0;
  gStartPointOption = 0;
  gActStartPoint = -1;
  gLoadAllParticles = 0;
  gGodMode = 0;
  gShowParticleStats = 0;
  gPlayerInvulnerable = 0;
  gUnlockAllDoors = 0;
  gPlayerInvisible = 0;
  gPreviewMode = false;
}

void gameSetDefaultOptions() {
  // The volumes are stored as percentages, so 75 is passed on as 0.75.
  musicSetVolume(float(gMusicVolume) * 0.01f);
  musicSetMovieVolume(float(gMovieVolume) * 0.01f);
  static const uint32_t scores[5] = {2000000, 1000000, 500000, 250000, 200000};
  static const char initials[5][4] = {"PLW", "GHZ", "ZEK", "UQA", "JYX"};
  for (int i = 0; i < 5; ++i) {
    gHiscoreTable.score[i] = scores[i];
    // Copies the three letters without the terminator.
    std::memcpy(gHiscoreTable.initials[i], initials[i], 3);
    gHiscoreTable.gameNumber[i] = i;
  }
  std::memcpy(gEnteredInitials, "AAA", 3);
  gVibrationOption = 1;
  gStickDirectionOption = 0;
}

// Builds the path in one shared buffer, so a result holds only until the next call. Language 3
// with "TITLESCREEN.tga" gives "data\lang\German_PAL\Gr_TITLESCREEN.tga". Language 0 depends on
// the region as well, and a null name leaves just the prefix.
char* mainLanguageFilePath(const char* name) {
  const char* prefix;
  switch (gTextLanguage) {
    case 0: prefix = gRegionUS == 1 ? "English_NTSC_US\\US_" : "English_PAL\\UK_"; break;
    case 1: prefix = "French_PAL\\Fr_"; break;
    case 2: prefix = "Spanish_PAL\\Sp_"; break;
    case 3: prefix = "German_PAL\\Gr_"; break;
    case 4: prefix = "Italian_PAL\\It_"; break;
    default: prefix = "English_NTSC_US\\US_"; break;
  }
  std::snprintf(gLanguagePath, sizeof gLanguagePath, "%s%s%s", "data\\lang\\", prefix, name ? name : "");
  return gLanguagePath;
}

void mainShowLegalScreen() { xbox_show_quickie_image(mainLanguageFilePath("Legal_screen_XBOX.tga")); }

void mainShowIntroAndTitle() {
  static const int32_t movies[] = {4, 0, 28, -1, 32, 5};
  for (int32_t id : movies) moviePlay(id);
  xbox_show_quickie_image(mainLanguageFilePath("TITLESCREEN.tga"));
  gGammaScale = 1.0f;
}

void mainClearScore() {
  gScore = 0;
  gScoreShown = 0;
  gScoreExtra = 0;
}

// Ignores the arguments passed in and takes the words from GetCommandLine. Options have to be
// parsed before mainLoop, because mainStartup reads them to decide what to load and which handler
// to push.
int32_t mainGameEntry(int32_t, char**) {
  pc_set_timing_defaults();
  int32_t argc = 0;
  char** argv = nullptr;
  mainSplitCommandLine(&argc, &argv);
  plat_init();
  gameSetDefaultOptions();
  mainParseOptions(argc, argv);
  return mainLoop();
}

// ---------------------------------------------------------------- the loop

void mainSetFrameLimit(uint32_t frames) { gFrameLimit = frames; }
// The hook runs after the last counted frame is drawn and before the window is destroyed.
void mainSetFrameLimitHook(void (*hook)()) { gFrameLimitHook = hook; }
// Replaces both hooks at once; null leaves that end of the pass without one.
void mainSetPassHooks(MainPassHook begin, MainPassHook end) {
  gPassBeginHook = begin;
  gPassEndHook = end;
}
bool mainPreviousPassDrawn() { return gPreviousPassDrawn; }

// Maps the registry's language code to the index mainLanguageFilePath switches on: 2 becomes 3
// (German), 4 becomes 2 (Spanish) and 5 becomes 4 (Italian). Other codes apart from 0 give 1,
// French.
int32_t mainTextLanguageForRegistry(int32_t code) {
  switch (code) {
    case 0: return 0;
    case 2: return 3;
    case 4: return 2;
    case 5: return 4;
    default: return 1;
  }
}

namespace {
MAIN_HANDLER* current() { return mainCurrentHandler(); }
void clearCurrentSave() { gSaveRecord = SAVE_RECORD{}; }
}  // namespace

// Brings the subsystems up in dependency order, then pushes the first handler. Graphics come
// before the legal screen, and the screen is shown before the sound and texture loading so that it
// covers the wait.
void mainStartup() {
  gameInstallHooks();
  gTextLanguage = mainTextLanguageForRegistry(pc_get_registry_language());
  textSelectLanguage(gTextLanguage);
  SAVE_LoadHiscores();
  gLevelRunning = 0;
  // Clears bits 18 to 25 and keeps the low half, where a mission from the command line may already
  // stand.
  gMission &= 0xFC03FFFFu;
  mainClearScore();
  pc_graphics_startup();
  worldInit();
  inputOpenMasterPad();  // port 0, slot 0
  inputCopyMasterPad();
  // Taken before the screen is shown, so the loading that follows counts towards its five seconds.
  uint32_t legalStart = GetTickCount();
  mainShowLegalScreen();
  snddrv_init();
  sndbank_init();
  sndsys_init();
  sndscript_init();
  sndemit_init();
  allInitBins();
  vramtexLoad("DATA\\VRAM\\VRAMTGA");
  PrintInit(117);
  // The model previewer runs without music and without the resident sound banks.
  if (!gPreviewMode) {
    // The same volumes were set in gameSetDefaultOptions, before the sound driver was started;
    // here they are applied with it running.
    musicSetVolume(float(gMusicVolume) * 0.01f);
    musicSetMovieVolume(float(gMovieVolume) * 0.01f);
  }
  gBinkMovie = new BinkMovie;
  // Needs the render device and the DirectSound object, so it has to follow pc_graphics_startup
  // and snddrv_init.
  gBinkMovie->Init(rend_get_device(), snddrv_get_direct_sound());
  gameResetCheats();
  inspectorBuildDebugMenus();
  gGameFlags &= ~2u;
  pc_pump_messages();
  worldInit();
  aiClearMessages();
  clearCurrentSave();
  // The legal screen stays up at least five seconds.
  while (GetTickCount() - legalStart < 5000) Sleep(1);
  // A mission given on the command line skips the movies and the title picture.
  if (gMissionOption == 0) mainShowIntroAndTitle();
  worldLoadSharedBundles();
  glassInit();
  static const char* const banks[3] = {"frontend", "ravvik", "global"};
  if (!gPreviewMode)
    for (int i = 0; i < 3; ++i) gResidentBanks[i] = sndbank_load(banks[i], 0);
  particlemgr_init();
  if (gLoadAllParticles)
    for (int32_t set = 0; set <= 9; ++set) load_particle_set(set);
  else
    load_particle_set(0);
  weather_set(0, nullptr);
  clearCurrentSave();
  async_set_running(1);
  gActivePadPort = 4;
  gFeStartupWord = 0;
  // A mission the loader refuses (logged) leaves the program in the front end.
  if (gPreviewMode) {
    gPreviewGameSceneHook = [](SCENE* scene) { gGameScene = scene; };
    // The previewer wins over a mission option. The loader counts from 0, so MISSION 1 asks it for
    // entry 0, and it is not called at all when no mission was given.
    mainPushHandler(&gPreviewHandler);
  } else if (gMissionOption != 0 && FE_LoadMission(gMissionOption - 1, 0) != 0) {
    // These must follow the load, as they adjust the start point of the loaded mission. With both
    // options given, ACT's start point overwrites the sum.
    if (gStartPointOption != 0) gStartPoint += gStartPointOption;
    if (gActStartPoint != -1) gStartPoint = gActStartPoint;
    mainPushHandler(&gGameHandler);
  } else {
    mainPushHandler(&gFrontEndHandler);
  }
  worldUpdateObjects(gFrameTime);
  worldUpdateWornObjects();
  gFramesBehind = 0;
  gWorldRecordedFlags = 0;
  gPreviousPassDrawn = true;
  // Frame counts given to the pass hooks and the frame limit start from here, so the first pass
  // begins with 0.
  gFrameLimitBase = gTotalFrameCount;
}

void mainStepEffectPrimitives() {
  particlemgr_update();
  hemisphere_update_all();
  torus_update_all();
  fxlight_update_all();
  shockwaveUpdateAll();
}

// One turn of the loop, with three ways to end: the device is not ready, a handler or system asked
// to skip drawing, or the frame is drawn. Only the last moves the frame counters, runs the end
// hook and checks the frame limit.
void mainRunPass() {
  // Runs before the messages are pumped and the pad is read, so input the hook posts is queued
  // before this pass looks for any.
  if (gPassBeginHook) gPassBeginHook(gTotalFrameCount - gFrameLimitBase);
  pc_pump_messages();
  gSkipRender = 0;
  if (gFeLoadingScreenOn) {
    // The screen is prepared once and then drawn and flushed here on each pass, which is why the
    // flush after the world's drawing is skipped while it is on.
    if (!gFeLoadingScreenPrepared) FE_PrepareLoadingScreen();
    FE_DrawLoadingScreen();
    pcscreenfx_flush_to_backbuffer();
  }
  gameBeginFrame();
  ++gLoopPassCount;
  mainUpdateFrameTimer();
  if (!rend_check_device()) {
    // The wait keeps the loop from spinning while the device is unavailable.
    Sleep(100);
    gPreviousPassDrawn = false;
    return;
  }
  if (GetFocus() != gMainWindow) SetFocus(gMainWindow);
  inputUpdatePad(&gPad);
  bool frozen = mainHandlerFreezesWorld();
  if (!frozen) {
    // Flipping both indexes together keeps them different if they started so. While the world is
    // frozen they stay put, so the last matrices remain in use; the render lists below flip either
    // way, since drawing goes on.
    gMatrixBuffer ^= 1;
    gPrevMatrixBuffer ^= 1;
  }
  gRenderList ^= 1;
  gOtherRenderList ^= 1;
  // Has to come before the flag is set again, because it needs to know whether the previous pass
  // drew.
  worldSubmitFrame(gPreviousPassDrawn ? 1 : 0);
  gPreviousPassDrawn = true;
  musicUpdate();
  // The handler is asked for afresh at each callback, and so is the frozen state below, because a
  // callback may change the handler stack. An empty stack or a missing callback is skipped.
  if (current() && current()->preUpdate) current()->preUpdate();
  worldUpdateCameras(gFrameTime);
  worldBeginFrame();
  if (!mainHandlerFreezesWorld()) worldUpdateObjects(gFrameTime);
  if (current() && current()->update) current()->update();
  glassUpdate(gFrameTime);
  if (!mainHandlerFreezesWorld()) worldUpdateWornObjects();
  sndemit_update_all();
  sndscript_update_all();
  sndsys_update();
  snddrv_poll_channels();
  // Runs on odd frame counts only, so on every second drawn frame.
  if ((gTotalFrameCount & 1) && gBinkMovie) gBinkMovie->Update();
  mainStepEffectPrimitives();
  // The updates above have already run, so the world and its effects advance even though nothing
  // is drawn. The next begin hook gets the same frame number.
  if (gSkipRender) {
    gPreviousPassDrawn = false;
    return;
  }
  worldDraw();
  if (current()) {
    if ((current()->flags & MAIN_HANDLER_TIMED_DESTROY) && gEffectsSwitch) effectsUpdateDelayedDestroy(gFrameTime);
    if (current()->draw) current()->draw();
  }
  if (!gFeLoadingScreenOn) pcscreenfx_flush_to_backbuffer();
  worldReapDestroyed();
  inspectorUpdate();
  inspectorDraw();
  if (gShowNearestLight) debugShowNearestLight();
  profileDrawDisplay();
  if (gShowLastFightCameraPath) debugDrawLastCameraPath();
  if (gShowLastAnimationPath) debugDrawLastAnimationPath();
  inspectorDebugPass();
  if (gPreviewMode) previewerDrawFlags();
  render_list_draw_frame_rate();
  // Counts every drawn frame, including those of a frozen world; gFrameCount and
  // gMissionFrameCount below stand still while it is frozen.
  ++gTotalFrameCount;
  if (current()) {
    if (!mainHandlerFreezesWorld()) {
      ++gFrameCount;
      ++gMissionFrameCount;
    }
    rend_end_scene();
    allCheckDiscError();
  }
  // Called after the count has gone up: the pass whose begin hook got 0 gives its end hook 1.
  if (gPassEndHook) gPassEndHook(gTotalFrameCount - gFrameLimitBase);
  // A run limited to a number of frames closes its window after the last one, as a player would.
  if (gFrameLimit && gTotalFrameCount - gFrameLimitBase >= gFrameLimit && gMainWindow) {
    if (gFrameLimitHook) gFrameLimitHook();
    DestroyWindow(gMainWindow);
  }
  // With no window left the stack is emptied, which makes mainLoop stop and shut down.
  if (!gMainWindow)
    while (current()) mainPopHandler();
}

void mainShutdown() {
  for (int32_t& slot : gResidentBanks) {
    // -1 marks an empty slot. Writing it back after the free keeps a bank from being freed twice.
    if (slot != -1) sndbank_free(slot);
    slot = -1;
  }
  for (int i = 0; i < 3; ++i) worldReapDestroyed();
  allUnloadBin(0);
  allUnloadBin(2);  // the resident models of the levels (weapons, effects)
  // The start-up's particle sets 1 to 9 (LOAD_ALL_PARTICLES) share the front end's bin, which
  // its leave empties; a run that went straight into a mission never left the front end.
  allUnloadBin(FE_BIN);
  gLevelRunning = 0;
  vramtexUnload();
  inspectorFreeAll();
  ReleaseInputDevices();
  // The movie player was given the sound driver's and the renderer's objects, so it goes before
  // either of them is shut down.
  delete gBinkMovie;
  gBinkMovie = nullptr;
  snddrv_shutdown();
  sndemit_shutdown();
  sndscript_shutdown();
  particlemgr_shutdown();
  rend_shutdown();
  async_shutdown();
}

// Handler changes are flushed once before the first pass and again after each one. The loop ends
// when the flush returns no handler, and the result is always 0.
int32_t mainLoop() {
  mainStartup();
  MAIN_HANDLER* current = mainFlushHandlerBatch();
  while (current) {
    mainRunPass();
    current = mainFlushHandlerBatch();
  }
  mainShutdown();
  return 0;
}
