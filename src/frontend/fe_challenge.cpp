// The challenge screen: the three medals turn on a table in their own scene, the chosen one's
// name under it and a padlock before a locked one. Accept on an open medal checks its level,
// closes the front door and, once the door has shut, starts the challenge; a save drive short of
// space first shows a warning panel that accept passes and Escape closes.
#include "frontend/fe_challenge.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/platform/vyx/plat.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_print.h"
#include "frontend/fe_screen.h"
#include "frontend/frontend.h"
#include "frontend/modal.h"
#include "frontend/savegame.h"
#include "frontend/viewer.h"
#include "host/win32.h"
#include "level/missiondata.h"
#include "render/Print.h"
#include "render/all.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/model.h"
#include "render/object.h"
#include "render/text.h"
#include "render/world.h"
#include "render/xbprim.h"

// Runs the challenge screen on the one state in gChallenge. Entering builds a scene with a camera,
// two lights, three medals and a padlock, whose frame callbacks turn the table towards s.target.
// The render step draws the arrows and the name and records what the pointer is over; the update
// step reads those hover flags with the keys and moves the selection, opens the space warning or
// begins the start. Starting takes the scene down and closes the door, and a later update, once
// the door has shut, fills in the game's mission globals. The models are unloaded by a delayed
// call that a token can cancel.
const char* const gChallengeModelFiles[FE_CHALLENGES + 1] = {"DOGTAG_BRON.MDL", "DOGTAG_SILV.MDL", "DOGTAG_GOLD.MDL",
                                                             "LOCKED.MDL"};

FE_CHALLENGE_STATE gChallenge = {};

namespace {
constexpr uint64_t kAccept = FE_BUTTON_ACCEPT | FE_BUTTON_ACCEPT_ALT;
constexpr uint64_t kBack = FE_BUTTON_BACK | FE_BUTTON_BACK_ALT;
constexpr float kThird = 2.0943952f, kHalfTurn = 3.1415927f;
const char* const kMedalWords[FE_CHALLENGES] = {"bronze", "silver", "gold"};
FE_MENU_OPTION gChallengeRows[1];

// The buttons down now that were up in the previous state: held 3 with previous 1 gives 2.
uint64_t newlyPressed(uint64_t buttons) { return (gPadHeld ^ gPadPrev) & gPadHeld & buttons; }

// Both placements get the same matrix, so neither keeps an older pose.
void setBoth(SCENE_OBJECT* o, const float m[16]) {
  std::memcpy(o->placement[0].m, m, sizeof o->placement[0].m);
  std::memcpy(o->placement[1].m, m, sizeof o->placement[1].m);
}

// The turntable's step, run by each of the four objects in turn: a quarter of the frame's turn
// each.
void stepTable() {
  FE_CHALLENGE_STATE& s = gChallenge;
  // One place on the table is 1.0, or 100 calls of 0.01, so about 25 frames with four objects
  // present. The tolerance is smaller than a step and absorbs the rounding of the repeated
  // additions.
  if (std::fabs(s.angle - s.target) > 0.002f) {
    s.turning = 1;
    s.angle += s.angle < s.target ? 0.01f : -0.01f;
    return;
  }
  s.turning = 0;
  // A whole turn further on is the same place: the angle comes back into range unseen.
  if (s.angle < -2.5f) s.angle = s.target = 0.0f;
  else if (s.angle > 0.5f) s.angle = s.target = -2.0f;
}

int32_t tableCallback(SCENE_OBJECT* object, uint32_t event, uintptr_t) {
  if (event != OBJECT_EVENT_FRAME) return 1;
  stepTable();
  for (int32_t i = 0; i <= FE_CHALLENGES; ++i)
    if (gChallenge.objects[i] == object) {
      // The place in the objects array is the index FE_CHALLENGE_Placement needs, with the padlock
      // last.
      float m[16];
      FE_CHALLENGE_Placement(i, m);
      setBoth(object, m);
    }
  return 1;
}

int32_t sceneCallback(SCENE*, uint32_t event, uint32_t) {
  if (event == 1 && gChallenge.camera) gChallenge.camera->flags |= CAMERA_ACTIVE;
  return 1;
}

// The scheduled unload of the four bins: a later enter that found the models still loaded has
// taken them over, and moved the token on.
void unloadLater(uint32_t token, uint32_t) {
  // Without this test a quick return to the screen would lose the models it is showing.
  if (token != gChallenge.unloadToken) return;
  for (uint32_t b = 0; b <= uint32_t(FE_CHALLENGES); ++b) allUnloadBin(FE_CHALLENGE_FIRST_BIN + b);
}

void tearDown() {
  FE_CHALLENGE_STATE& s = gChallenge;
  if (s.cameraObject) objectDestroy(s.cameraObject);
  s.cameraObject = nullptr;
  // The current camera must not go on pointing at the one just destroyed.
  if (gCurrentCamera == s.camera) gCurrentCamera = nullptr;
  s.camera = nullptr;
  bool any = false;
  for (int32_t i = 0; i <= FE_CHALLENGES; ++i) {
    if (s.objects[i]) objectDestroy(s.objects[i]);
    s.objects[i] = nullptr;
    any = any || s.models[i];
    s.models[i] = nullptr;
  }
  // Only a teardown that held models moves the token. beginStarting and the later leave both come
  // here; the second finds nothing, so the unload scheduled by the first stays valid.
  if (any) worldScheduleCall(unloadLater, ++s.unloadToken, 0, 3);
  if (s.scene) worldDestroyScene(s.scene);
  s.scene = nullptr;
}

void createScene() {
  FE_CHALLENGE_STATE& s = gChallenge;
  s.scene = worldCreateScene(sceneCallback);
  // Leaving before the token moves lets a pending unload run, as no model is taken over in that
  // case.
  if (!s.scene) return;
  s.cameraObject = objectCreate(s.scene, nullptr, nullptr);
  s.camera = s.cameraObject ? cameraCreate(s.cameraObject) : nullptr;
  if (CAMERA* c = s.camera) {
    c->flags = (c->flags & ~0x2u) | 0x4u | 0x40u | 0x80000u;
    cameraSetViewportOffset(c, 2048, 2048);
    cameraSetViewportSize(c, 512, 400);
  }
  static const float kAt[2][3] = {{-2.0f, 1.55f, -0.5f}, {2.0f, 1.55f, -1.5f}};
  static const float kColour[2][3] = {{128, 128, 128}, {60, 60, 128}};
  static const float kIntensity[2] = {4.0f, 2.0f};
  for (int32_t i = 0; i < 2; ++i) {
    LIGHT* l = lightCreate(s.scene, 0x40, nullptr);
    if (!l) continue;
    lightSetPosition(l, kAt[i][0], kAt[i][1], kAt[i][2]);
    lightSetColour(l, kColour[i][0], kColour[i][1], kColour[i][2]);
    lightSetSpotParameters(l, 0, kIntensity[i], 0.0f, 0.0f, nullptr);
  }
  // The models still loaded from the last visit are taken over: their unload no longer runs.
  ++s.unloadToken;
  for (int32_t i = 0; i <= FE_CHALLENGES; ++i) {
    // A missing or damaged model is logged by the loader and shows nothing.
    s.models[i] = VIEWER_LoadModel(gChallengeModelFiles[i], FE_CHALLENGE_FIRST_BIN + uint32_t(i));
    // The slot stays null, and tearDown and tableCallback cope with that. The other models are
    // still shown.
    if (!s.models[i]) continue;
    SCENE_OBJECT* o = objectCreate(s.scene, s.models[i], tableCallback);
    s.objects[i] = o;
    if (!o) continue;
    o->flags = (o->flags & ~0x80u) | 0x100u;
    o->alpha = 255;
    o->room = 0;
    // Placed at once, so the object does not wait for its first frame event to reach its place.
    float m[16];
    FE_CHALLENGE_Placement(i, m);
    setBoth(o, m);
    objectStartAnimation(o, 0, 30);
  }
}

bool over(int32_t mx, int32_t my, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  return mx > x0 && mx < x1 && my > y0 && my < y1;
}

// The chosen level's number, read now: a missing or refused file is logged by the mission
// loader, and the medal is refused.
bool checkLevel(int32_t c) {
  // Fills s.level and s.mission, which startChallenge uses later, so it must succeed before
  // beginStarting. The number is read from the language's own file name, but s.level keeps the
  // plain one.
  FE_CHALLENGE_STATE& s = gChallenge;
  FE_CHALLENGE_LevelPath(c, s.level, sizeof s.level);
  char path[sizeof s.level + 4];
  missionLanguageName(s.level, textGetLanguage(), path, sizeof path);
  s.mission = FE_ReadMissionNumber(path);
  if (s.mission > 0) return true;
  plat_debug_printf("Challenge level refused: %s\n", path);
  return false;
}

void beginStarting(FE_SCREEN* screen) {
  FE_CHALLENGE_STATE& s = gChallenge;
  // The scene goes first, while the screen itself stays active: challengeUpdate sees s.starting
  // and waits for the door. Clearing the backable flag stops the player from leaving in between.
  tearDown();
  FE_FRONTDOOR_Close(1);
  s.starting = 1;
  FE_SCREEN_ClearFlags(screen, FE_SCREEN_BACKABLE);
  FE_MAIN_PlaySound(FE_SOUND_SELECT);
}

void closePanel(FE_SCREEN* screen) {
  // Gives back the backable flag that was taken away when the panel opened. On the way to a start
  // beginStarting clears it again; after a refused level it stays set.
  gChallenge.panel = 0;
  if (screen) FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE);
}

void startChallenge() {
  FE_CHALLENGE_STATE& s = gChallenge;
  const uint32_t c = uint32_t(s.selected);
  // The medal's index sits in bits 6 to 8, which are cleared first so that an earlier challenge's
  // index cannot mix in. Silver adds 0x40.
  gGameFlags = (gGameFlags & ~(7u << 6)) | GAME_FLAG_MISSION_LOADED | GAME_FLAG_CHALLENGE | c << 6;
  // The start points are the letters R, S and T, in medal order.
  gStartPoint = 'R' + int32_t(c);
  gSaveRecord.startPoint = int16_t(gStartPoint);
  std::snprintf(gMissionFileName, sizeof gMissionFileName, "%s", s.level);
  // The mission number takes the low 16 bits; the flags above them are kept.
  gMission = (gMission & ~0xFFFFu) | (uint32_t(s.mission) & 0xFFFFu);
  gSaveRecord.mission = uint16_t(s.mission);
}

void challengeUpdate(FE_SCREEN* screen) {
  FE_CHALLENGE_STATE& s = gChallenge;
  // Tested first, so no input is handled between the accept and the door's closing.
  if (s.starting) {
    if (!FE_FRONTDOOR_AnimationEnded()) return;
    gFeLoadingScreenOn = 1;
    FE_SCREEN_Deactivate(screen);
    FE_FRONTDOOR_StartAnimation(0, 0x21);
    s.starting = 0;
    FE_FRONTDOOR_BeginStart();
    startChallenge();
    return;
  }
  // Presses made during a turn are dropped, so the target stays at most one place away from the
  // angle.
  if (s.turning) return;
  bool left = newlyPressed(FE_BUTTON_LEFT) != 0, right = newlyPressed(FE_BUTTON_RIGHT) != 0;
  bool accept = newlyPressed(kAccept) != 0;
  if (gMenuMouseClicked) {
    gMenuMouseClicked = 0;
    // A held button is one click: the pointer must move over something again for the next.
    gMenuClickEnabled = 0;
    const uint32_t now = GetTickCount();
    // Elapsed time, so the tick counter's wrap does not stop the clicks.
    if (!s.clickTaken || now - s.lastClickMs > FE_CHALLENGE_CLICK_MS) {
      // A click on an arrow counts as that direction and not as an accept. Off the medal, a click
      // does not count as an accept either.
      if (s.hoverLeft) left = true, accept = false;
      if (s.hoverRight) right = true, accept = false;
      // Marks that lastClickMs holds a real time; until then the first click is taken without
      // comparing.
      s.clickTaken = 1;
      s.lastClickMs = now;
    }
    if (!s.hoverMedal) accept = false;
  }
  if (!s.spaceTested) {
    // The drive is tested once, by the first update that gets this far, and lowSpace then stays as
    // it was found.
    s.spaceTested = 1;
    if (plat_save_space_short()) s.lowSpace = 1;
  }
  // While the panel is open the arrows do nothing. Accept checks the level again before starting,
  // as the file may have changed while the panel was up.
  if (s.panel) {
    if (newlyPressed(kBack)) {
      FE_MAIN_PlaySound(FE_SOUND_BACK);
      closePanel(screen);
      return;
    }
    if (!accept) return;
    closePanel(screen);
    if (!checkLevel(s.selected)) {
      FE_MAIN_PlaySound(FE_SOUND_REFUSE);
      return;
    }
    beginStarting(screen);
    return;
  }
  if (left) {
    // The selection goes up while the target goes down, so a resting table has an angle of minus
    // the selected index. From gold the target becomes -3, which stepTable brings back to 0 on
    // arrival.
    s.selected = s.selected == FE_CHALLENGES - 1 ? 0 : s.selected + 1;
    s.target -= 1.0f;
    FE_MAIN_PlaySound(FE_SOUND_CURSOR);
  }
  if (right) {
    s.selected = s.selected == 0 ? FE_CHALLENGES - 1 : s.selected - 1;
    s.target += 1.0f;
    FE_MAIN_PlaySound(FE_SOUND_CURSOR);
  }
  // An accept in the same frame as a move is ignored, since the medal it was meant for is no
  // longer the chosen one.
  if (left || right || !accept) return;
  // The lock is tested first, so a locked medal's file is not read.
  if (!FE_CHALLENGE_Unlocked(s.selected) || !checkLevel(s.selected)) {
    FE_MAIN_PlaySound(FE_SOUND_REFUSE);
    return;
  }
  if (s.lowSpace) {
    // Back must close the panel and not leave the screen, so the flag is off while the panel is
    // up.
    FE_SCREEN_ClearFlags(screen, FE_SCREEN_BACKABLE);
    s.panel = 1;
    return;
  }
  beginStarting(screen);
}

void hover() {
  FE_CHALLENGE_STATE& s = gChallenge;
  int32_t mx = 0, my = 0;
  FE_MAIN_GetMousePosition(&mx, &my);
  // The flags change only when the pointer moves. That is also what enables the next click after
  // challengeUpdate has switched clicking off.
  if (mx == s.lastMouseX && my == s.lastMouseY) return;
  s.lastMouseX = mx;
  s.lastMouseY = my;
  const int32_t y0 = gScreenHeight - 83, y1 = gScreenHeight - 57;
  const bool medal = over(mx, my, 216, 298, 112, 273);
  const bool leftArrow = over(mx, my, 50, 76, y0, y1), rightArrow = over(mx, my, 436, 462, y0, y1);
  // The sound is played on entering an area, not while staying in it.
  if ((medal && !s.hoverMedal) || (leftArrow && !s.hoverLeft) || (rightArrow && !s.hoverRight))
    FE_MAIN_PlaySound(FE_SOUND_CURSOR);
  s.hoverMedal = medal;
  s.hoverLeft = leftArrow;
  s.hoverRight = rightArrow;
  if (medal || leftArrow || rightArrow) gMenuClickEnabled = 1;
}

// The text with its first "%d" replaced by the number; a text is never used as a format.
std::string withCount(const char* text, int32_t n) {
  std::string out(text);
  // A text without the mark is returned unchanged.
  const size_t at = out.find("%d");
  if (at != std::string::npos) out.replace(at, 2, std::to_string(n));
  return out;
}

void drawPanel() {
  const bool german = textGetLanguage() == 3;
  FE_SetFont(FE_FONT_MENU);
  PrintSetScale(0.75f, 0.75f);
  // The German panel is 60 units taller and starts 40 higher.
  const int32_t top = german ? 160 : 200, height = german ? 250 : 190;
  add_prim_2d_quad_gouraud(nullptr, 20, top, 50200, 472, height, 0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u, 3);
  PrintSetColour(0x80808080u);
  // The second paragraph starts 25 below the end of the first, wherever its wrapping leaves it.
  const float end = FE_PrintWrapped(modalText(TEXT_SAVE_FREE_SPACE), 80.0f, float(top + 15), 25.0f, gFeMenuCamera, 352, 0);
  FE_PrintWrapped(FE_CHALLENGE_PanelText(plat_missing_disk_blocks()).c_str(), 80.0f, end + 25.0f, 25.0f, gFeMenuCamera,
                  384, 0);
}

void challengeRender(FE_SCREEN*) {
  FE_CHALLENGE_STATE& s = gChallenge;
  const int32_t y = gScreenHeight - 83;
  PrintDrawButtonIcon(0, gFeMenuCamera, 50, y, 76, s.hoverLeft ? 0 : -64);
  PrintDrawButtonIcon(0, gFeMenuCamera, 436, y, 82, s.hoverRight ? 0 : -64);
  // Comes after the arrows are drawn, so a changed highlight shows from the next frame.
  hover();
  // The selection changes at the start of a turn, so the name is held back until the medal has
  // arrived.
  if (!s.turning && s.shown) {
    FE_SetFont(PRINT_FONT_MAIN);
    PrintSetScale(0.8f, 0.8f);
    PrintSetColour(0x7f007f7fu);
    FE_Print(modalText(TEXT_MEDAL_BRONZE + s.selected), 256.0f, 180.0f, gFeMenuCamera, FE_PRINT_CENTRED);
  }
  if (s.panel) drawPanel();
}

void challengeEnter(FE_SCREEN*) {
  // The selected medal and the table's angle are not reset, so a return to the screen finds them
  // as they were.
  gChallenge.panel = 0;
  createScene();
  gChallenge.shown = 1;
}

void challengeLeave(FE_SCREEN*) {
  gMenuUpdated = 0;
  gChallenge.shown = 0;
  tearDown();
}

// Gives the menu its one row without an effect; the input is handled in challengeUpdate.
intptr_t nothing(FE_SCREEN*, FE_MENU_OPTION*, int32_t) { return 0; }
}  // namespace

std::string FE_CHALLENGE_PanelText(int32_t blocks) {
  // Only the plural text carries a number. For a count below 2 the singular text is used as it
  // stands.
  return (blocks >= 2 ? withCount(modalText(TEXT_SAVE_BLOCKS), blocks) : std::string(modalText(TEXT_SAVE_BLOCK))) + " " +
         modalText(TEXT_SAVE_NEEDED);
}

void FE_CHALLENGE_Shutdown() {
  gChallenge.shown = 0;
  gChallenge.starting = 0;
  gChallenge.panel = 0;
  // Does nothing more when the scene is already down, as tearDown tests each pointer and clears
  // it.
  tearDown();
}

bool FE_CHALLENGE_Unlocked(int32_t c) {
  // The save record keeps the flags in another order than the medals: bronze is flag 3, silver 0
  // and gold 1.
  static const int32_t kFlag[FE_CHALLENGES] = {3, 0, 1};
  return c >= 0 && c < FE_CHALLENGES && gSaveRecord.unlockFlags[kFlag[c]] != 0;
}

void FE_CHALLENGE_LevelPath(int32_t c, char* out, size_t size) {
  // An index out of range falls back to bronze, so the word table is not read past its end.
  std::snprintf(out, size, "%s%s_challenge%s", "data\\levels\\", kMedalWords[c >= 0 && c < FE_CHALLENGES ? c : 0],
                ".dsm");
}

void FE_CHALLENGE_Placement(int32_t i, float out[16]) {
  // Starts from the identity, whose ones lie at elements 0, 5, 10 and 15.
  for (int32_t k = 0; k < 16; ++k) out[k] = k % 5 == 0 ? 1.0f : 0.0f;
  if (i == FE_CHALLENGES) {
    // While the table turns the padlock is kept away, as it belongs to the chosen medal. When
    // shown it stands at 2.8, just before that medal at 3.0.
    const bool locked = !gChallenge.turning && !FE_CHALLENGE_Unlocked(gChallenge.selected);
    out[14] = locked ? 2.8f : -2.8f;
    return;
  }
  // (0, -0.5, 2.5), turned about Y to the medal's third of the table, then 5.5 ahead.
  const float a = (float(i) + gChallenge.angle) * kThird + kHalfTurn;
  // The chosen medal has i + angle = 0, so a is a half turn, c is -1 and it stands at (0, -0.5,
  // 3.0). The other two are at x = 2.165 and -2.165 and z = 6.75.
  const float c = std::cos(a), sn = std::sin(a);
  out[0] = c, out[2] = -sn;
  out[8] = sn, out[10] = c;
  out[12] = 2.5f * sn;
  out[13] = -0.5f;
  out[14] = 2.5f * c + 5.5f;
}

void FE_CHALLENGE_init(FE_SCREEN* screen) {
  FE_SCREEN_SetTitle(screen, TEXT_CHALLENGE);
  FE_SCREEN_SetFlags(screen, FE_SCREEN_BACKABLE | FE_SCREEN_COMMON | FE_SCREEN_ANIMATED);
  gChallengeRows[0] = {TEXT_MENU_EMPTY_ITEM, nullptr, nothing, FE_OPTION_ACTION, 0, 0};
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  FE_MENU_Setup(m, gChallengeRows, 1);
  FE_MENU_SetType(m, FE_MENU_NONE);
  FE_MENU_SetExtraHeight(m, int32_t(0.5803571f * float(gScreenHeight)));
  FE_SCREEN_SetRender(screen, challengeRender);
  FE_SCREEN_SetUpdate(screen, challengeUpdate);
  FE_SCREEN_SetEnter(screen, challengeEnter);
  FE_SCREEN_SetLeave(screen, challengeLeave);
}
