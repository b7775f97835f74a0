// The game handler and the flow of one level: reset, initialisation, the frame's update and
// draw, the overlays, leaving the level and the shutdown.
#include "game/game.h"

#include <cstring>

#include "ai/SUPP.h"
#include "ai/ai.h"
#include "ai/cog.h"
#include "ai/sensesmark.h"
#include "ai/height.h"
#include "bosses/bosses.h"
#include "bosses/misc_ai.h"
#include "bosses/miscboss.h"
#include "camera/camera.h"
#include "camera/dcam.h"
#include "camera/dcamzone.h"
#include "camera/gamecam.h"
#include "collision/collision.h"
#include "collision/portal.h"
#include "collision/room.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "core/useful.h"
#include "frontend/frontend.h"
#include "frontend/hud.h"
#include "game/mainloop.h"
#include "level/levelobj.h"
#include "level/ffield.h"
#include "level/guns.h"
#include "level/mission.h"
#include "level/tasks.h"
#include "level/mines.h"
#include "level/tripwire.h"
#include "level/RUNPARSE.h"
#include "level/security.h"
#include "level/missionalarm.h"
#include "ai/AIOBJECT.h"
#include "pc/pcrend.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "psys/electricgrid.h"
#include "psys/glass.h"
#include "psys/gobj.h"
#include "psys/weather.h"
#include "render/Print.h"
#include "render/all.h"
#include "render/camera.h"
#include "render/object.h"
#include "render/text.h"
#include "render/renderxbox.h"
#include "render/world.h"
#include "render/xball.h"
#include "render/xbprim.h"
#include "sound/binkmusic.h"
#include "sound/music.h"
#include "sound/sndbank.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"
#include "sound/sndsense.h"
#include "sound/sndsys.h"

// Runs one level through five callbacks that the main loop calls from this table. A fresh entry
// builds the level in gameLevelInit, where creating the scene starts the mission through
// gameSceneCallback; an uncovered leave tears it down in gameLevelShutdown. The update moves the
// world first, then the camera, then room visibility and heights, since each stage works from the
// one before. The draw ends by pushing overlays as handlers on top of this one. The steps share
// globals and gFlow instead of passing results, so their order is part of the logic.
MAIN_HANDLER gGameHandler = {MAIN_HANDLER_TIMED_DESTROY, gameEnter, gamePreUpdate, gameUpdate, gameDraw, gameLeave};
SCENE* gGameScene = nullptr;

// gameInstallHooks hands the addresses of these four to the inspector, so they can change while a
// level runs; read them afresh instead of caching them.
float gHealthHealSpeed = 15.0f;
float gHealthSegment1Slowdown = 2.0f;
float gHealthSegment2Slowdown = 1.5f;
float gRageHealSpeed = 1.0f;

namespace {
GAME_FLOW_STATE gFlow = {};

// The scene's extra block, made at its creation and freed at its destruction.
struct GAME_SCENE_EXTRA {
  uint8_t bytes[64];
};

// The start points at which waiting messages do not open the message box.
bool startPointHoldsMessages(int32_t startPoint) {
  static const int32_t points[] = {4, 21, 38, 59, 68, 79};
  for (int32_t p : points)
    if (p == startPoint) return true;
  return false;
}

// A missing player counts as alive, so a caller that gets true may use gPlayerLevelObject without
// its own null test. Health of exactly 0 is dead.
bool playerDead() {
  return gPlayerLevelObject && gPlayerLevelObject->health <= 0.0f;
}
}  // namespace

GAME_FLOW_STATE& gameFlowState() { return gFlow; }

// ---------------------------------------------------------------- reset and cheats

void gameResetCheats() {
  // Mask 4 is the one gameResetHints tests; mask 1, which arms the blow-up cheat in
  // gameSceneCallback, ends up clear.
  gCheatFlags = 4;
  gCheatOneHitKill = 0;
  gCheatDisableHud = 0;
  gCheatDisableMissionCountdown = 0;
}

void gameBeginFrame() {
  gDangerLevel = 0.0f;
  gDeferredPrintCount = 0;
}

// The mission mask keeps bits 0 to 15 and 18 to 25 and drops the rest. The tuning values written
// here replace whatever the previous run of the level left in them.
void gameResetState() {
  gRendObjectScale = 1.0f;
  // The mission number, the mission's option bits and the game flags that outlive a level.
  gMission &= 0xFFFFu | 0x03FC0000u;
  // The three masks add up to 0x1F0, bits 4 to 8. Any other flag is lost, so code that depends on
  // one has to test it before this reset.
  gGameFlags &= 0x10u | 0x20u | 0x1C0u;
  // Has to come before the rage threshold and the maximum rage time are set below, or it would
  // zero them again.
  std::memset(&gPlayerStats, 0, sizeof gPlayerStats);
  gVolumeContact = WALL_HUG_STATE{};
  gPauseState = 0;
  gVorsaad = 0;
  gPlayerStats.rageThreshold = 55.0f;
  gPlayerDamageMultiplier = 10.0f;
  gPlayerStats.maxRageTime = 13.0f;
  gRageAnimSpeed = 1.25f;
}

// ---------------------------------------------------------------- the level

namespace {
// Clearing the shown bits lets each one-time hint appear again. gameLevelInit calls this only
// under GAME_FLAG_MISSION_LOADED; otherwise hints already seen stay marked.
void gameResetHints() {
  gInfoDialogsShown = 0;
  int32_t mission = int32_t(gMission & 0xFFFF);
  // With mask 4 clear, mission 1 has its hints from any start point. With it set, only a start at
  // the mission's default point gives them, and point 15 is ruled out even if it is that default.
  gMission1HintsEnabled =
      mission == 1 && (!(gCheatFlags & 4) || (gStartPoint != 15 && gStartPoint == missionDefaultStartPoint(1)));
}

void gameCreateScene() {
  SCENE* scene = worldCreateScene(gameSceneCallback);
  if (scene) worldMoveSceneToFront(scene);
}
}  // namespace

void gameLevelInit(int32_t firstStart) {
  // Tested before gameResetState, which masks gGameFlags.
  if (gGameFlags & GAME_FLAG_MISSION_LOADED) gameResetHints();
  // Stored before the scene is made, because the scene callback has no parameter for it and reads
  // it from gFlow when it calls Mission_Start.
  gFlow.firstStart = firstStart;
  gLevelRunning = 1;
  gWorldTime = 0.0f;
  gFlow.levelStarted = 0;
  weather_set(0, nullptr);
  // Pairs with gameLevelShutdown(0), which leaves out BinkMusic_Shutdown.
  if (firstStart) musicInit();
  glassInit();
  textClearMessages();
  controlStateResetModule();
  collisionInitWitnesses();
  roomInit();
  // Comes before gameCreateScene, so values that the mission's start writes to these globals are
  // not wiped by the reset.
  gameResetState();
  pathfindInit();
  bulletImpactInit();
  tasksReset();
  pauseReset();
  securityReset();
  hudInit();
  gameCreateScene();
  hudSetupPlayerModel();
  effectsInit(firstStart);
  effectsInitSenses();
  miscEffectsClearSparks();
  footprintFreeBanks();
  effectsSetCamera(gCurrentCamera);
  screenfxReset();
  screenfxInitCrystalShapes();
  screenfxSetDefaults();
  // The flag is 0 while the modules and the scene are being set up; only the last few steps run
  // with it at 1.
  gFlow.levelStarted = 1;
  effectsResetState();
  inputSetStickAngleFilter(gameCamStickAngleToTurn);
  animPathCacheReset();
  activate_and_fixup_resources();
}

int32_t gameSceneCallback(SCENE* scene, uint32_t event, uint32_t) {
  switch (event) {
    case 0:
      // Set before Mission_Start, since the hooks in hooks.cpp hand out gGameScene and may be
      // asked for it while the mission loads.
      gGameScene = scene;
      scene->userData = new GAME_SCENE_EXTRA{};
      Mission_Start(scene, gMissionFileName, gFlow.firstStart);
      break;
    case 1:
      // The blow-up cheat: the button of mask 4, newly pressed.
      if ((gCheatFlags & 1) && (gPadHeld & 4) && !(gPadPrev & 4))
        destructBlowUpInRadius(gPlayerRoom, &gPlayerPosition, 15.0f, 1);
      break;
    case 2:
      // The cast gives delete the type used in new; clearing the pointer afterwards makes a
      // repeated event 2 harmless, as deleting null does nothing.
      delete static_cast<GAME_SCENE_EXTRA*>(scene->userData);
      scene->userData = nullptr;
      break;
    default: break;
  }
  return 1;
}

// A nonzero argument, from gameLeave, also drops the mission's music, particle definitions and
// bin. A restart passes 0 and keeps them for the gameLevelInit that follows.
void gameLevelShutdown(int32_t releaseMission) {
  gTimeScale = 1.0f;
  effectsShutdown();
  miscbossRemoteDroidFree();
  inputSetRumble(&gPad, 0, 0);
  Mission_CancelLevelGroupStream();
  // Spins until the renderer has finished, so that nothing it is still drawing is freed by the
  // releases below.
  while (!worldIsRenderIdle()) {
  }
  xbprim_begin_frame(0);
  xbprim_begin_frame(1);
  if (releaseMission) {
    BinkMusic_Shutdown();
    plat_noop_end_set(int32_t(gMission & 0xFFFF));
  }
  levelObjectReleaseAll();
  bulletImpactFree();
  projectileReleaseAll();
  gobjKillAll();
  roomReleaseRenderObjects();
  // The destroy call returns the scene to go on with, so the loop does not read a link out of a
  // scene already destroyed.
  for (SCENE* scene = gSceneList; scene;) scene = worldDestroyScene(scene);
  // Event 2 of the scene callback leaves this pointer alone, so it is cleared here.
  gGameScene = nullptr;
  worldReapDestroyed();
  worldReapDestroyed();
  missionRelease(releaseMission);
  effectsFreeSnowSystem();
  screenfxReset();
  electricGridFreeAll();
  if (gNextMissionPending)
    Mission_ShowActImage();
  else
    xbox_show_quickie_image(mainLanguageFilePath("TITLESCREEN.tga"));
  sndsense_stop_all();
  sndsys_stop_all();
  sndsys_update();
  sndemit_release_all_scripts();
  sndscript_free_all();
  sndemit_free_all();
  // -1 means no bank is held; writing it back keeps a second shutdown from freeing the same bank
  // twice. The sounds are stopped before this point.
  if (gLevelSoundBank != -1) {
    sndbank_free(gLevelSoundBank);
    gLevelSoundBank = -1;
  }
  if (releaseMission) {
    unload_particle_set_defs();
    allUnloadBin(51);
    gMissionEffectsLoaded = 0;
  }
}

int32_t gameMissionLevelIndex() {
  // The low 16 bits are the mission number, counted from 1; the option bits above them must be
  // masked off first. Mission 3 asks for the level of 2.
  int32_t mission = int32_t(gMission & 0xFFFF);
  return Mission_MissionToAct(mission - 1);
}

namespace {
// The next mission replaces the game handler by a fresh one on a new level.
void startNextMission() {
  // A next mission whose file is refused (logged) returns to the front end instead.
  if (FE_LoadMission(gameMissionLevelIndex(), 1) == 0) {
    mainPopHandler();
    return;
  }
  // A plain pop would resume the handler below, only for the push to cover it again at once. The
  // pop comes first because the same handler is pushed back.
  mainPopHandlerNoStartNextHandler();
  mainPushHandler(&gGameHandler);
}
// In a challenge a pending next mission is ignored, and leaving goes back to the handler below.
bool goesOnToNextMission() { return gNextMissionPending && !(gGameFlags & GAME_FLAG_CHALLENGE); }
}  // namespace

void gameLeaveLevel() {
  mainClearScore();
  if (goesOnToNextMission())
    startNextMission();
  else
    mainPopHandler();
}

// Works directly on the level without touching the handler stack, so it can be called while a
// modal screen lies on top.
void gameRestartLevel() {
  gMissionRestartFlag = 1;
  gameLevelShutdown(0);
  gameLevelInit(0);
}

// Repeats the frame's visibility work without moving anything: old marks are cleared, each camera
// marks its rooms, then the objects are refreshed. Cameras with flag 0x40 are passed over, which
// includes those set up by prepareViewCamera in hooks.cpp.
void gameRefreshVisibility() {
  roomClearVisibility();
  for (int32_t i = 0; i < gVisibleCameraCount; ++i)
    if (gVisibleCameras[i] && !(gVisibleCameras[i]->flags & 0x40)) roomFindVisibleRooms(gVisibleCameras[i]);
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next)
    if (!(o->linkWord & LOBJ_LINK_DESTROYED) && !(o->worldFlags & LOBJ_WORLD_OUT)) levelObjectUpdateVisibility(o);
}

// ---------------------------------------------------------------- the handler

void gameEnter(int32_t resumed) {
  inputSetGameMode();
  // A nonzero argument means an overlay above has gone and the level still stands, so only the
  // input mode is restored.
  if (!resumed) gameLevelInit(1);
}

void gamePreUpdate() {
  if (gDirectorCamActive) {
    dcamUpdate();
    // Follows the test made before dcamUpdate, so it stays 1 for this frame even if that call ends
    // the director camera.
    gFlow.directorCamFrame = 1;
  } else {
    gFlow.directorCamFrame = 0;
  }
}

void gameLeave(int32_t covered) {
  // Covered means another handler now lies on top; the level is kept for the later gameEnter(1).
  if (covered) return;
  gameLevelShutdown(1);
  gFlow.levelStarted = 0;
}

void gamePostCameraUpdate() {
  for (int32_t i = 0; i < gVisibleCameraCount; ++i)
    if (gVisibleCameras[i] && !(gVisibleCameras[i]->flags & 0x40)) roomFindVisibleRooms(gVisibleCameras[i]);
  // Rooms are still marked in this case; only the height pass is left out.
  if (gRoomSkipObjectRefresh) return;
  // The height pass, once a frame: placement heights, gravity, floors and floor contacts.
  heightUpdateAll();
}

void gameUpdate() {
  // Skips the leave-level test at the end as well, so a request raised during the hold waits until
  // it is over.
  if (gCutsceneScriptHold) return;
  // Rumble is rebuilt each frame: steps that add to it belong between this call and
  // inputApplyRumble.
  inputClearRumble();
  controlStateFrameReset();
  if (gDrulmakActive) drulmakHudStep();
  zoneUpdate();
  pickupHeroActivate(0);
  mineUpdateAll();
  gameWorldUpdate();
  gameCamUpdate(gFrameTime);
  // The current camera follows the portals from the player to its position into its room, which
  // the visibility passes after the camera update start from; a director camera keeps its own.
  // What the cameras saw last frame is forgotten first: each frame's passes mark it afresh.
  roomClearVisibility();
  if (!gDirectorCamActive) roomTrackCameraRoom(gCurrentCamera);
  if (gCurrentCamera) cameraUpdate(gCurrentCamera, gFrameTime);
  gamePostCameraUpdate();
  headLookUpdateAll();
  Mission_UpdateLevelGroups();
  effectsUpdateSenses(gFrameTime);
  projectileUpdateAll();
  gobjFlushKilled();
  gameAlarmLighting();
  glassUpdateFencePieces();
  effectsUpdateSnow();
  electricGridUpdate();
  pickupHeroActivate(0);
  gameHeartbeatRumble();
  inputApplyRumble();
  // Runs ahead of the leave test, so a leave flag raised by the mission's end takes effect in the
  // same frame.
  if (gGameFlags & GAME_FLAG_MISSION_END) Mission_UpdateEnd();
  // Kept last because popping the handler can shut the level down, after which no step may touch
  // its objects.
  if (gGameFlags & GAME_FLAG_LEAVE_LEVEL) {
    mainClearScore();
    if (goesOnToNextMission()) {
      startNextMission();
    } else {
      // Popped; the handler below, if any, is resumed (its enter(1)).
      mainPopHandler();
    }
  }
}

void gameWorldUpdate() {
  SCENE_OBJECT* player = gPlayerLevelObject ? gPlayerLevelObject->sceneObject : nullptr;
  if (gCameraHoldsPlayer && player) {
    // The finished copy is the previous frame's; the building copy is this frame's.
    const xmathMatrix& previous = player->placement[gMatrixBuffer];
    xmathMatrix& current = player->placement[gPrevMatrixBuffer];
    // Elements 12 to 14 are the translation. The rotation is left as built, so the player is held
    // in place but may still turn.
    current.m[12] = previous.m[12];
    current.m[13] = previous.m[13];
    current.m[14] = previous.m[14];
  }
  dcamTargetStep();
  gunClearLaserSights();
  gCollisionContactCount = 0;
  // The camera-matrix pointer follows this frame's copy of the current camera's placement.
  gCameraMatrix = gCurrentCamera ? &gCurrentCamera->placement[gPrevMatrixBuffer & 1] : nullptr;
  gWorldFlags &= ~kWorldFlagsPerFrame;
  gHudButtonPromptMask = 0;
  aiDebugLines();
  scriptExecutorStep(&gScriptExecutor);
  Mission_UpdateTitlesAndMusic();
  projectileSpawnStep();
  aiObjectUpdateSecurityCameras();
  aiObjectTrackGunZone();
  dcamEaseBorder(gCurrentCamera);
  dcamUpdateZoneCameras();
  heroSelectTarget();
  // The characters' sight and hearing run on slices of frames phased by their ordinals.
  suppAdvanceSliceCounter();
  sensesUpdateHighlights();
  levelObjectUpdateAll();
  taskUpdateAttachments();
  gobjUpdateAll();
  miscAiUpdate();
  // Counts 0 to 4 give the player no control step; the first comes at 5. The step gets the address
  // of the pointer, so it can change which object is tracked.
  if (gMissionFrameCount > 4) {
    controlStatePlayerStep(&gPlayerLevelObject);
    if (gControlStateTracked) controlStatePlayerStep(&gControlStateTracked);
  }
  // The link is read after the tests, so none of them may free the object it is given.
  for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
    const int32_t room = levelObjectRoom(o);
    faceLevelCheckObject(o, room, 0, 0);
    // The force fields test the player and the floor followers in play that a camera sees.
    const bool seenInPlay = !(o->flags & LOBJ_OUT_OF_PLAY) && (o->linkWord & 0xF);
    // The player is tested even when unseen or out of play; any other object must be in play, seen
    // by a camera and have an AI block with the floor flag.
    bool followsFloor = o == gPlayerLevelObject || (seenInPlay && o->ai && (o->ai->flags & AI_FLAG_FOLLOWS_FLOOR));
    if (followsFloor) ffieldCheckCharacter(o, room);
    if (o == gPlayerLevelObject) tripwireTestPlayer(o, room);
  }
  gamePlayerVitals();
  gamePlayerVolumeCheck();
  rewardMessageUpdate();
  textUpdatePositionalMessages();
  roomPlayerStep(gPlayerRoom);
  if (gRoomDebugSwitch) roomDrawDebugDoorsAndLifts(gPlayerRoom);
  if (gShowCameraBoxes) dcamDrawZoneBoxes();
  if (gShowCameraBoxes) Mission_DrawGunZones();
}

void gamePlayerVolumeCheck() {
  LEVEL_OBJECT* player = gPlayerLevelObject;
  if (!player || !player->ai) return;
  // While locked, volumeHit is not written here and keeps its last value; the same holds when no
  // test is wanted.
  if (player->ai->flags & AI_FLAG_VOLUME_LOCK) {
    volumeStepLocked(player);
  } else if (player->wantsVolumeTest || gVolumeDebugSwitch) {
    // Tests the finished copy of the placement, not the one being built. Without a scene object
    // the point is the origin.
    xmathVector p = player->sceneObject ? useful_translation(player->sceneObject->placement[gMatrixBuffer])
                                        : xmathVector{0, 0, 0};
    player->ai->volumeHit = volumeTestPoint(player, p) ? 1 : 0;
  }
  // The bit limits the hint to one showing until gameResetHints clears it. The early return above
  // skips the hint too.
  if (!(gInfoDialogsShown & HINT_WALL_END) && gVolumeContact.time > 0.58f) {
    dialogueBoxShow(382);
    gInfoDialogsShown |= HINT_WALL_END;
  }
}

// ---------------------------------------------------------------- the draw

void gameDraw() {
  // Also skips the overlay and pause checks at the end, so no screen is pushed over a level about
  // to be replaced.
  if (gNextMissionPending) return;
  effectsDrawSensesAwareness(gCurrentCamera);
  if (gHudSwitch && !gCheatDisableHud) hudDraw();
  WepControl_DrawAll();
  gobjRenderAll();
  vorsaadCapeDraw();
  drulmakArenaDraw();
  miscEffectsPass();
  forceFieldUpdateAll();
  drulmakArenaDraw2();
  tripwireDraw();
  miscMissionObjectsDraw();
  mineDrawAll();
  lightningDrawAll();
  effectsDrawGroundMarkers();
  if (gRewardMessagesSwitch) rewardMessagesDraw();
  textUpdateMessages();
  if (gTaskCountdownActive) taskDrawCountdownTimer();
  harekDrawEffects();
  bulletImpactDraw();
  swipeTrailDrawAll(gCurrentCamera);
  if (gGameFlags & GAME_FLAG_MISSION_END) Mission_DrawEndBanner();
  PrintDrawDeferred();
  roomDrawPlayerRoomDebug(gPlayerRoom);
  gunDrawLaserSights();
  levelObjectUpdateVisualEffects();
  miscEffectsFadeStep(&gGameFade);
  if (gShowNearestGunsData) gunDrawNearestGunsData();
  glassDrawFencePieces();
  weather_update();
  cogDrawHealthBars();
  gameOverlayChecks();
  if (gSubtitleActive) subtitlesUpdateSpeech();
  if (gHudClockRunning) hudClockStep();
  gamePauseCheck();
  gunshipDrawTargetMarker();
}

void gameOverlayChecks() {
  // The request is not cleared here: at start point 21 it goes on waiting, while at 22 the box
  // opens.
  if (gDialogueBoxRequest && !startPointHoldsMessages(gStartPoint)) mainPushHandler(&gDialogueBoxHandler);
  if (gStrikeScreenRequest) mainPushHandler(&gStrikeHandler);
  // A death waits for its animation to finish, while a failed mission brings up the screen at
  // once.
  bool dead = playerDead() && gPlayerLevelObject->ai && (gPlayerLevelObject->ai->flags & AI_FLAG_DEATH_ANIM_DONE);
  if (((gGameFlags & GAME_FLAG_MISSION_FAILED) || dead) && !gGameOverPending) {
    mainPushHandler(&gPauseMenu2Handler);
    naviClearDoorFlags();
  }
}

void gamePauseCheck() {
  auto mayPause = [] {
    // gameLevelInit sets the world time to 0, so a level cannot be paused until its clock has
    // moved.
    return !gCutsceneActive && !(gPadHeld & 0x4000) && !gDirectorCamActive && gWorldTime > 0.0f;
  };
  if (gPauseRequest && mayPause()) {
    mainPushHandler(&gPauseMenu1Handler);
    // Returning here keeps a button press in the same frame from pushing the pause menu a second
    // time. A refused request falls through to the button test.
    return;
  }
  // Only the change from up to down counts, so a button held since the last frame does not open
  // the menu again.
  bool pressed = (gPadHeld & 0x8000) && !(gPadPrev & 0x8000);
  // The button is refused to a dead player unless invulnerable; gPauseRequest above has no such
  // condition.
  if (pressed && mayPause() && (!playerDead() || gPlayerInvulnerable)) mainPushHandler(&gPauseMenu1Handler);
}
