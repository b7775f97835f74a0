// The front end's shared services: direction auto-repeat, fonts, colour words, menu sounds and
// the mouse position on the virtual screen.
#include "frontend/fe_main.h"
#include "frontend/fe_challenge.h"
#include "frontend/viewer.h"

#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_print.h"
#include "render/world.h"
#include "render/Print.h"
#include "render/text.h"
#include "sound/music.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// Runs the front end frame by frame. FE_MAIN_Enter clears gFeState, loads the bundles and sets up
// the screens and the door, then FE_MAIN_Update and FE_MAIN_Draw work on that shared state until
// FE_MAIN_Leave takes it down. A screen change is requested through the current screen's next
// pointer; the update carries it out, over several frames when both screens are animated, and then
// moves gCurrentScreen on. The screens are updated and drawn only while gFeState.scene stands.
// That scene holds the menu camera and the back sphere, and must go before its bin is unloaded.
uint32_t gFeColourNone = 0;
uint32_t gFeMenuTextColour = 0x80808080u;
uint32_t gFeTitleColour = 0x70808080u;
uint32_t gFeGradientBottomColour = 0x20808080u;
uint32_t gFeGradientTopColour = 0x60808080u;
float gFrontEndTime = 0.0f;
uint8_t gMenuSoundsMuted = 0;
FE_STATE gFeState = {};
FE_SCREEN* gCurrentScreen = nullptr;
uint8_t gGalleryOwnsBack = 0;
uint8_t gGallerySpin = 0;
uint8_t gJukeboxPlaying = 0;

// Same order as kDirectionButtons, since both are read with one index. Left and right repeat every
// 0.1 s, up and down every 0.25 s, after a first delay of 0.7 s.
FE_DIRECTION_TIMER gFeDirectionTimers[4] = {
    {0.0f, 0, 0.7f, 0.1f}, {0.0f, 0, 0.7f, 0.1f}, {0.0f, 0, 0.7f, 0.25f}, {0.0f, 0, 0.7f, 0.25f}};

namespace {
constexpr uint64_t kDirectionButtons[4] = {FE_BUTTON_LEFT, FE_BUTTON_RIGHT, FE_BUTTON_UP, FE_BUTTON_DOWN};
// Matches one exact button bit, so a mask of two directions gives -1 like an unknown button.
int32_t directionIndex(uint64_t button) {
  for (int32_t i = 0; i < 4; ++i)
    if (kDirectionButtons[i] == button) return i;
  return -1;
}
int32_t gLastMouseX = 0, gLastMouseY = 0;
}  // namespace

bool FE_MAIN_DirectionPressed(uint64_t button) {
  const int32_t i = directionIndex(button);
  if (i < 0) return false;
  // The exclusive-or leaves the changed bits and the second mask keeps those now down, so this is
  // true only in the frame of the press.
  if ((gPadHeld ^ gPadPrev) & gPadHeld & button) return true;
  FE_DIRECTION_TIMER& t = gFeDirectionTimers[i];
  // A held left answers at the press, again once its time passes 0.7 s, then each time it passes
  // 0.1 s. Answering uses the repeat up: the time goes back to 0, so a second question about the
  // same held direction in that frame gets false.
  if (t.held > t.firstDelay || (t.repeating && t.held > t.interval)) {
    t.held = 0.0f;
    t.repeating = 1;
    return true;
  }
  return false;
}

void FE_MAIN_UpdateDirectionTimers() {
  for (int32_t i = 0; i < 4; ++i) {
    FE_DIRECTION_TIMER& t = gFeDirectionTimers[i];
    if (gPadHeld & kDirectionButtons[i]) {
      t.held += gFrameTime;
      // At 0.02 a frame the first delay of 0.7 takes about 35 frames to pass.
      if (gFrameTime < 0.00001f) t.held += 0.02f;
    } else {
      t.held = 0.0f;
      // Without this the next press would repeat at the short interval instead of waiting for the
      // first delay.
      t.repeating = 0;
    }
  }
}

void FE_MAIN_SetMenuFont(uint32_t colour) {
  FE_SetFont(FE_FONT_MENU);
  PrintSetColour(colour);
  PrintSetScale(0.7f, 0.75f);
}

void FE_MAIN_SetTitleFont(uint32_t colour) {
  FE_SetFont(FE_FONT_TITLE);
  PrintSetColour(colour);
  PrintSetScale(0.7f, 0.75f);
}

// The same values as the initialisers at the top of the file; a change to one set belongs in both.
void FE_MAIN_SetColours() {
  gFeColourNone = 0;
  gFeMenuTextColour = 0x80808080u;
  gFeTitleColour = 0x70808080u;
  gFeGradientBottomColour = 0x20808080u;
  gFeGradientTopColour = 0x60808080u;
}

const char* FE_MAIN_SoundName(FE_SOUND sound) {
  switch (sound) {
    case FE_SOUND_SELECT: return "new_select2";
    case FE_SOUND_BACK: return "new_cancel2";
    case FE_SOUND_REFUSE: return "new_error2";
    case FE_SOUND_CURSOR:
    default: return "new_cycle2";
  }
}

void (*gFeSoundTraceHook)(const char* name) = nullptr;

uint32_t FE_MAIN_PlaySound(FE_SOUND sound) {
  // Called before the script is looked up, so the hook also hears names that have no script and
  // make no sound.
  if (gFeSoundTraceHook) gFeSoundTraceHook(FE_MAIN_SoundName(sound));
  SNDSCRIPT_INSTRUCTION* script = sndscript_find(FE_MAIN_SoundName(sound));
  if (!script) return 0;
  return sndemit_play_global_soundscript(nullptr, script, 1.0f, __FILE__, __LINE__);
}

void FE_MAIN_GetMousePosition(int32_t* x, int32_t* y) {
  // Also keeps the divisions below from dividing by zero.
  if (gScreenWidthPixels != 0 && gScreenHeightPixels != 0) {
    uint32_t mx = 0, my = 0;
    pc_get_mouse_pos(&mx, &my);
    // The window reports 16-bit halves: left of or above the window reads as negative.
    const int64_t px = int16_t(mx & 0xFFFF), py = int16_t(my & 0xFFFF);
    // The product is taken in 64 bits before the division. In a window 1280 wide, pixel 640
    // becomes 640 * 512 / 1280 = 256; positions left of the window stay negative.
    gLastMouseX = int32_t(px * 512 / int64_t(gScreenWidthPixels));
    gLastMouseY = int32_t(py * 448 / int64_t(gScreenHeightPixels));
  }
  *x = gLastMouseX;
  *y = gLastMouseY;
}

// The two halves meet at t = 0.5, where both give 0.5 with the same slope of 2, and the second
// reaches 1 at t = 1, so the motion has no jump.
float FE_MAIN_EaseInOut(float t) { return t < 0.5f ? 2.0f * t * t : 4.0f * t - 2.0f * t * t - 1.0f; }

void FE_MAIN_CheckBack(FE_SCREEN* screen) {
  if (!FE_SCREEN_TestFlags(screen, FE_SCREEN_BACKABLE) || gGalleryOwnsBack) return;
  if (!((gPadHeld ^ gPadPrev) & gPadHeld & (FE_BUTTON_BACK | FE_BUTTON_BACK_ALT))) return;
  // Going back also ends the jukebox's choice: track 40, which FE_MAIN_Enter starts, plays again.
  if (gJukeboxPlaying) {
    gJukeboxPlaying = 0;
    musicPlayTrack(40, 1);
  }
  FE_GoBack(screen);
}

namespace {
void playSwitchSound(bool forward) {
  if (!gMenuSoundsMuted) FE_MAIN_PlaySound(forward ? FE_SOUND_SELECT : FE_SOUND_BACK);
}
// The flying title: from where the chosen caption was drawn on the carousel line to the top.
void prepareFlyingTitle(int32_t text) {
  FE_SCREEN_STACK& st = gFeState.stack;
  st.titleText = text;
  const char* t = nullptr;
  // An id outside 1 to TEXT_UI_COUNT - 1 leaves the caption null; its width then counts as 0 and
  // both ends of the flight lie at x 256.
  if (text > 0 && text < TEXT_UI_COUNT) t = (gTextTable ? gTextTable : textGetTable(textGetLanguage()).ui)[text];
  FE_SetFont(FE_FONT_TITLE);
  PrintSetScale(0.7f, 0.75f);
  // The width is measured once at each scale, so the title is centred on x 256 at both ends. A
  // width of 100 here gives 256 - 50 = 206.
  st.fromX = int16_t(256 - (t ? FE_GetStringWidth(t) : 0) / 2);
  st.fromY = int16_t(gScreenHeight / 2 - 10);
  st.fromScale = 0.7f;
  PrintSetScale(1.0f, 1.0f);
  st.toX = int16_t(256 - (t ? FE_GetStringWidth(t) : 0) / 2);
  st.toY = 36;
  st.toScale = 1.0f;
  st.x = st.fromX, st.y = st.fromY, st.scale = st.fromScale;
}
}  // namespace

void FE_MAIN_Update() {
  gFrontEndTime += gFrameTime;
  FE_SCREEN* current = gCurrentScreen;
  FE_TRANSITION& tr = gFeState.transition;
  // A non-null next is the request to switch; it stays set during a transition, so this block runs
  // again each frame until the switch is done.
  if (FE_SCREEN* next = current ? current->next : nullptr) {
    const bool animated = FE_TRANSITION_BothAnimated(current, next);
    const bool forward = FE_TRANSITION_IsForward(&tr) != 0;
    bool switching = true;
    // The work of a switch's first frame. An animated switch is running from then on and skips
    // this block; one without animation finishes further down in the same frame.
    if (!tr.running) {
      playSwitchSound(forward);
      // Going forward pushes at the start, while going back pops only after the next screen has
      // been entered, so the stack keeps its entry during the flight back.
      if (forward) FE_SCREEN_STACK_Push(&gFeState.stack, next);
      if (animated) {
        FE_SCREEN_Deactivate(current);
        FE_TRANSITION_Start(&tr, current, next, 1.0f);
        gMenuScrollTop = 0;
        // The deeper screen's title flies in both directions: the one being opened going forward,
        // the one being left going back.
        prepareFlyingTitle(forward ? next->title : current->title);
      }
      // The old screen's leave runs at the start of the switch, so with a transition it comes
      // several frames before the next screen's enter.
      FE_SCREEN_Leave(current);
    }
    if (animated) {
      if (FE_TRANSITION_Update(&tr))
        FE_TRANSITION_End(&tr);
      else
        switching = false;
    }
    if (switching) {
      FE_SCREEN_Activate(next);
      // The request is cleared on the old screen; left set, it would start the same switch again
      // as soon as that screen became current.
      current->next = nullptr;
      gCurrentScreen = next;
      FE_SCREEN_Enter(next);
      if (next->menu && FE_MENU_GetType(next->menu) == FE_MENU_LIST) {
        const int32_t item = FE_MENU_GetCurrent(next->menu);
        // Scrolls so that the current item is the last of ten rows: item 12 gives top 3, showing 3
        // to 12, and items 0 to 9 give top 0. It follows the enter, so an item chosen there
        // counts.
        gMenuScrollTop = item >= 10 ? item - 9 : 0;
      }
      if (!forward) FE_SCREEN_STACK_Pop(&gFeState.stack);
    }
  }
  FE_SCREEN_STACK_UpdateTitle(&gFeState.stack);
  // A screen deactivated for a transition gets no update, while one activated above is updated in
  // the same frame.
  if (gCurrentScreen && FE_SCREEN_IsActive(gCurrentScreen)) {
    FE_SCREEN_STACK_UpdateTitle(&gFeState.stack);
    if (gFeState.scene) FE_SCREEN_Update(gCurrentScreen);
    // The timers grow after the screen's update, so a repeat asked for there is judged by the time
    // held up to the previous frame.
    FE_MAIN_UpdateDirectionTimers();
  }
}

void FE_MAIN_RenderScreens() {
  FE_SCREEN* current = gCurrentScreen;
  if (!current) return;
  FE_TRANSITION& tr = gFeState.transition;
  FE_SCREEN_STACK_DrawBars(&gFeState.stack);
  if (!tr.running) {
    FE_SCREEN_Render(current);
  } else {
    // The outgoing screen is drawn as number 0 and the incoming one as number 1.
    FE_TRANSITION_RenderScreen(&tr, current, 0);
    if (current->next) FE_TRANSITION_RenderScreen(&tr, current->next, 1);
  }
  FE_SCREEN_STACK_DrawTitles(&gFeState.stack);
  FE_SetFont(FE_FONT_MENU);
  PrintSetColour(128, 128, 128, 128);
  PrintSetScale(0.7f, 0.7f);
  const char left[2] = {char(0x4c), 0}, right[2] = {char(0x52), 0};
  // Both hints follow the current screen's flags, so the outgoing screen's hints stay up until a
  // transition ends.
  if (FE_SCREEN_TestFlags(current, FE_SCREEN_HINT_LEFT))
    FE_Print(left, 145.0f, float(gScreenHeight - 45), gFeMenuCamera, 0);
  if (FE_SCREEN_TestFlags(current, FE_SCREEN_HINT_RIGHT))
    FE_Print(right, 345.0f, float(gScreenHeight - 45), gFeMenuCamera, 0);
}

// ---------------------------------------------------------------- the handler

#include <cstring>

#include "core/gamestate.h"
#include "core/pending.h"
#include "core/platform/asyncfile.h"
#include "core/platform/vyx/pcservices.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "frontend/fe_character_shader.h"
#include "frontend/frontend.h"
#include "level/mission.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "render/all.h"
#include "render/appresource.h"
#include "render/camera.h"
#include "render/model.h"
#include "render/object.h"
#include "render/primbuff.h"
#include "render/xbprim.h"
#include "render/xbresource.h"
#include "sound/sndsys.h"

uint8_t gShowLoadingPicture = 1;
float gAttractDeadline = 0.0f;
uint32_t gFeLoadingScreenOn = 0;
uint32_t gFeLoadingScreenPrepared = 0;

namespace {
// The two loading pictures: the act's "LImg" and its quick-load picture "quickie_load".
Texture_Palette* gLoadingPicture = nullptr;
Texture_Palette* gQuickLoadPicture = nullptr;

// Loading does not check its result; a picture that got no texture is kept and simply skipped by
// this test when it is drawn.
bool hasTexture(const Texture_Palette* p) {
  return p && p->resource.textures && p->resource.textureCount > 0 && p->resource.textures[0];
}
// Loads the named picture of the current act's pack; null (logged) when the pack is missing.
Texture_Palette* loadActPicture(const char* name) {
  const char* pack = Mission_LoadActTexturePack();
  if (!pack || xpr_file_size(pack) == 0) {
    plat_debug_printf("FE: the act's picture pack %s is missing; %s is not drawn\n", pack ? pack : "(none)", name);
    return nullptr;
  }
  // The caller owns the picture and gives it back through releasePicture.
  Texture_Palette* p = new Texture_Palette;
  p->load_resource(name, pack);
  return p;
}
// Takes the pointer by reference and nulls it, so a second release does nothing. The resource is
// released only when registered and active; the object itself is deleted either way.
void releasePicture(Texture_Palette*& p) {
  if (!p) return;
  if (p->resource.registered && p->resource.active) p->release_resource();
  delete p;
  p = nullptr;
}
// A picture as a quad on the 512 x 448 virtual screen, drawn at once with the front-end camera.
void drawPicture(const Texture_Palette* p, float y0, float y1, uint32_t colour) {
  if (!hasTexture(p)) return;
  PRIM_BLOCK* b = primsOpen(gFeState.camera, nullptr, PRIMORDER_NOW);
  if (!b) return;
  primsSetScreen2DTransform(b, 0.0f, 0.0f);
  primsSetDepthAndAlphaTest(b, 8, 0, 0, 0);
  primsSetBlend(b, 0);
  primsSetTextureFromPalette(b, p);
  primsSetTextureWrap(b, 0, 0);
  primsMarkPaletteTexture(b);
  // Strip order: left and right corner at y0, then left and right at y1. The texture coordinates
  // below must keep the same order.
  const float positions[12] = {0, y0, 0, 512, y0, 0, 0, y1, 0, 512, y1, 0};
  // The packs' rows are stored bottom row first, as the still images draw them.
  const float uvs[8] = {0, 1, 1, 1, 0, 0, 1, 0};
  primsAddStripCopyTextured(b, 4, positions, uvs, &colour, 0);
  primsClose(b);
}

// The front-end scene's event callback: the camera is marked active on each update.
int32_t feSceneCallback(SCENE*, uint32_t event, uint32_t) {
  if (event == 1 && gFeState.camera) gFeState.camera->flags |= CAMERA_ACTIVE;
  return 1;
}

void drawCursor() {
  int32_t x = 0, y = 0;
  FE_MAIN_GetMousePosition(&x, &y);
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  if (!b) return;
  primsSetScreen2DTransform(b, 0.0f, 0.0f);
  primsSetDepthAndAlphaTest(b, 8, 0, 0, 0);
  primsSetBlend(b, 3);
  if (gCursorTexture) primsSetTextureFromSurfaceUV(b, gCursorTexture, 0.95f, 0.95f);
  primsSetTextureWrap(b, 0, 0);
  // The pointer is the quad's lower-left corner.
  const float fx = float(x), fy = float(y);
  // The quad is 32 wide and 21 high: a mouse at (100, 100) covers x 100 to 132 and y 79 to 100.
  const float positions[12] = {fx, fy - 21.0f, 0, fx + 32.0f, fy - 21.0f, 0, fx, fy, 0, fx + 32.0f, fy, 0};
  const float uvs[8] = {0, 0, 0.95f, 0, 0, 0.95f, 0.95f, 0.95f};
  const uint32_t colour = 0x7F7F7F7Fu;
  // Without the cursor texture a plain quad still shows where the pointer is.
  if (gCursorTexture)
    primsAddStripCopyTextured(b, 4, positions, uvs, &colour, 0);
  else
    primsAddStripCopyUntextured(b, 4, positions, &colour, 0);
  primsClose(b);
}

// The idle attract movie, when the deadline has passed and the front door allows it.
void playAttractWhenIdle() {
  if (!(gWorldTime > gAttractDeadline) || !FE_BASICMENU_AttractAllowed()) return;
  gFrontDoorAttractPlayed = 1;
  // Read once before the movie, so the port is put back exactly when it was swapped.
  const bool mainList = FE_BASICMENU_MainListShown();
  const int32_t port = gActivePadPort;
  if (mainList) gActivePadPort = 4;
  moviePlay(24);
  // The old deadline has passed by now; without a new one the movie would be due again on the next
  // frame.
  FE_MAIN_ResetAttractTimer();
  musicPlayTrack(40, 1);
  if (mainList) {
    gActivePadPort = port;
    FE_MAIN_ResetAttractTimer();
  }
}
}  // namespace

// Counted in world time: called at 100, it sets the deadline to 160.
void FE_MAIN_ResetAttractTimer() { gAttractDeadline = gWorldTime + 60.0f; }

void FE_MAIN_Enter(int32_t) {
  gPlayerSceneObject = nullptr;
  inputSetMenuMode();
  // The bias in use becomes the chosen one, which the advanced video options may change while
  // the front end runs at bias 0; the leave puts the chosen one to use.
  gMipBiasSetting = gMipBias;
  // Must follow the line above; the other way round, 0 would be saved and FE_MAIN_Leave would
  // restore 0.
  gMipBias = 0;
  gShowLoadingPicture = 1;
  inputClearHeld();
  gFrontDoorTitlePhase = 1;
  // Comes before the setup calls that fill the state. Pointers still in it would be dropped
  // without being released, which is why the leave has to take the scenes down.
  std::memset(static_cast<void*>(&gFeState), 0, sizeof gFeState);
  gStartPoint = 0;
  FE_MAIN_ResetAttractTimer();
  inputSetMenuMode();
  musicInit();
  load_particle_set(9);
  allLoad("data\\frontend.all", 0, FE_BIN);
  allLoad("data\\frontdoor_dark.all", 0, FE_BIN);
  FE_QUILLAX_LoadImage();
  FE_MAIN_LoadLoadingPicture();
  FE_CharShader_Init();
  FE_SCREEN_STACK_Init(&gFeState.stack);
  FE_Setup();
  gCurrentCamera = nullptr;
  gGameFlags &= ~(1u | 2u | 0x20u);
  // Replaces the low half with 1 and keeps the high half: 0x00020005 becomes 0x00020001.
  gMission = (gMission & 0xFFFF0000u) | 1u;
  FE_FRONTDOOR_Init();
  FE_TRANSITION_Init(&gFeState.transition);
  musicPlayTrack(40, 1);
}

void FE_MAIN_Draw() {
  // Until the door's scene exists nothing is drawn, not even the cursor, and the attract movie is
  // not considered.
  if (!gFeState.doorScene) return;
  playAttractWhenIdle();
  if (gShowLoadingPicture) FE_MAIN_DrawLoadingPicture();
  if (gFeLoadingScreenOn) FE_MAIN_DrawLoadingPicture();
  FE_FRONTDOOR_Draw();
  if (gFeState.scene && !gShowLoadingPicture && !gFeLoadingScreenOn) FE_MAIN_RenderScreens();
  if (inputIsPadRemoved()) plat_noop();
  // Last, so that the pointer lies over everything drawn before it.
  drawCursor();
}

void FE_MAIN_Leave(int32_t) {
  gMipBias = gMipBiasSetting;
  gFrontDoorTitlePhase = 0;
  // A character viewer still running (the window closed over a gallery) gives its scene back.
  VIEWER_Shutdown();
  FE_CHALLENGE_Shutdown();
  FE_Shutdown();
  FE_FRONTDOOR_Shutdown();
  musicShutdown();
  unload_particle_set_defs();
  // A front-end scene still standing (the window closed over the screens) goes first: its back
  // sphere holds a model of the bin unloaded next.
  FE_MAIN_DestroyScene();
  worldReapDestroyed();
  worldReapDestroyed();
  allUnloadBin(FE_BIN);
  Mission_ForgetFoundModels();
  effectsSeedRandom(gFrameCount * 4353u);
  FE_QUILLAX_ReleaseImage();
  FE_TRANSITION_Free(&gFeState.transition);
  FE_CharShader_Shutdown();
  // Waits without a time limit: the primitive frames are begun anew and the remaining destroyed
  // objects reaped only once rendering is idle.
  while (!worldIsRenderIdle()) {
  }
  xbprim_begin_frame(0);
  xbprim_begin_frame(1);
  worldReapDestroyed();
  worldReapDestroyed();
  // The sounds are stopped and the sound system updated before the scripts and emitters are freed.
  sndsys_stop_all();
  sndsys_update();
  sndscript_free_all();
  sndemit_free_all();
}

MAIN_HANDLER gFrontEndHandler = {0, FE_MAIN_Enter, nullptr, FE_MAIN_Update, FE_MAIN_Draw, FE_MAIN_Leave};

// ---------------------------------------------------------------- the back sphere

void FE_MAIN_CreateBackSphere() {
  SCENE* scene = worldCreateScene(feSceneCallback);
  // With no scene gFeState.scene stays null, so the update and the draw both pass over the
  // screens.
  if (!scene) return;
  gFeState.scene = scene;
  worldMoveSceneToFront(scene);
  gFeState.cameraObject = objectCreate(scene, nullptr, nullptr);
  gFeState.camera = gFeState.cameraObject ? cameraCreate(gFeState.cameraObject) : nullptr;
  if (gFeState.camera) cameraSetFieldOfView(gFeState.camera, 120.0f);
  gFeMenuCamera = gFeState.camera;
  MODEL* model = modelFind("back_sphere", 0, false, FE_BIN);
  if (!model) model = modelFind("back_sphere.mdl", 0, false, FE_BIN);
  if (!model) {
    plat_debug_printf("FE: no model back_sphere in data\\frontend.all; the screens show without it\n");
  } else if (SCENE_OBJECT* o = objectCreate(scene, model, FE_MAIN_BackSphereCallback)) {
    gFeState.sphere = o;
    o->room = 0;
    o->flags = (o->flags | 0x40000110u) & ~0x80u;
    xmathIdentityMatrix(&o->placement[0]);
    xmathIdentityMatrix(&o->placement[1]);
  }
  // The effect's point in front of the camera, through the camera's matrix.
  xmathVector at{0.0f, -0.3f, 0.7f};
  if (gFeState.cameraObject) {
    const xmathMatrix& m = gFeState.cameraObject->placement[gMatrixBuffer];
    // Row-vector transform with the translation in elements 12 to 14: an unturned camera at (10,
    // 0, 0) puts the point at (10, -0.3, 0.7).
    at = {at.x * m.m[0] + at.y * m.m[4] + at.z * m.m[8] + m.m[12], at.x * m.m[1] + at.y * m.m[5] + at.z * m.m[9] + m.m[13],
          at.x * m.m[2] + at.y * m.m[6] + at.z * m.m[10] + m.m[14]};
  }
  gFeState.sphereEffectPosition = at;
  // The effect is given the address of the state's field, not of the local, which ends with this
  // function.
  gFeState.sphereEffect = create_particle_system("FEPSBOT", &gFeState.sphereEffectPosition, nullptr, nullptr, -1,
                                                 1.0f, gFeState.scene, -1, 0x100);
}

void FE_MAIN_DestroyScene() {
  if (!gFeState.scene) return;
  // The sphere and its effect are taken down while their scene still stands, and each handle is
  // cleared so it is not used again.
  if (gFeState.sphere) objectDestroy(gFeState.sphere);
  gFeState.sphere = nullptr;
  if (gFeState.sphereEffect) kill_particle_system(gFeState.sphereEffect, 0);
  gFeState.sphereEffect = 0;
  worldDestroyScene(gFeState.scene);
  // A menu camera set by someone else is left alone. The comparison has to come before
  // gFeState.camera is cleared.
  if (gFeMenuCamera == gFeState.camera) gFeMenuCamera = nullptr;
  gFeState.scene = nullptr;
  gFeState.camera = nullptr;
  gFeState.cameraObject = nullptr;
}

// Event 1 turns the sphere and sets it in front of the camera; event 2 answers 0 and other events
// answer 1 without doing anything.
int32_t FE_MAIN_BackSphereCallback(SCENE_OBJECT* object, uint32_t event, uintptr_t) {
  if (event == 2) return 0;
  if (event != 1) return 1;
  if (gFeState.camera) cameraSetFieldOfView(gFeState.camera, 120.0f);
  // The new placement is built in the gPrevMatrixBuffer slot from the one in the gMatrixBuffer
  // slot, which is only read here.
  const uint32_t now = gPrevMatrixBuffer, last = gMatrixBuffer;
  object->placement[now] = object->placement[last];
  float speed = 50.0f;
  if (!gGallerySpin) {
    FE_MENU* menu = gCurrentScreen ? FE_SCREEN_GetMenu(gCurrentScreen) : nullptr;
    // Without a menu the speed is 0 and the sphere stands still.
    speed = menu ? FE_MENU_GetSlide(menu)->speed : 0.0f;
  }
  xmathMatrix turned;
  // A step for each update, not scaled by the frame time: the gallery's speed of 50 gives -0.0025.
  xmathRotateMatrixWorldY(&object->placement[now], &turned, -0.00005f * speed);
  if (gFeState.cameraObject) {
    const xmathMatrix& c = gFeState.cameraObject->placement[last];
    float radius = 0.0f;
    if (object->model) modelBoundingRadius(object->model, radius);
    // Puts the centre half a radius ahead along the camera's third axis, so the camera stays
    // inside: a radius of 10 gives 5 units. Set after the turn, it overrides whatever the turn did
    // to the position.
    turned.m[12] = c.m[12] + 0.5f * radius * c.m[8];
    turned.m[13] = c.m[13] + 0.5f * radius * c.m[9];
    turned.m[14] = c.m[14] + 0.5f * radius * c.m[10];
  }
  object->placement[now] = turned;
  return 1;
}

// ---------------------------------------------------------------- the loading pictures

void FE_MAIN_LoadLoadingPicture() {
  // A picture already loaded is kept, even if the act has changed, until the release; after a
  // missing pack the next call tries again.
  if (!gLoadingPicture) gLoadingPicture = loadActPicture("LImg");
}
void FE_MAIN_DrawLoadingPicture() { drawPicture(gLoadingPicture, 0.0f, float(gScreenHeight), 0x7F7F7F7Fu); }
void FE_MAIN_LoadQuickLoadPicture() {
  // Unlike the picture above, this one is loaded afresh at each call, so it follows the current
  // act.
  releasePicture(gQuickLoadPicture);
  gQuickLoadPicture = loadActPicture("quickie_load");
}
void FE_MAIN_DrawQuickLoadPicture() {
  // Tested here as well as in drawPicture, so that a missing picture does not leave the two black
  // bars on their own.
  if (!hasTexture(gQuickLoadPicture)) return;
  // With a screen height of 448 the picture fills y 16 to 432 and the bars cover the 16 units
  // above and below it.
  drawPicture(gQuickLoadPicture, 16.0f, float(gScreenHeight - 16), 0x80808080u);
  FE_DrawRect(0.0f, 0.0f, 512.0f, 16.0f, 0xFF000000u);
  FE_DrawRect(0.0f, float(gScreenHeight - 16), 512.0f, 16.0f, 0xFF000000u);
}
void FE_MAIN_ReleaseLoadingPictures() {
  gFeLoadingScreenOn = 0;
  // Cleared along with the pictures, since the flag would otherwise claim a quick-load picture
  // that is gone.
  gFeLoadingScreenPrepared = 0;
  releasePicture(gLoadingPicture);
  releasePicture(gQuickLoadPicture);
}
void FE_PrepareLoadingScreen() {
  FE_MAIN_LoadQuickLoadPicture();
  // Tried once a loading screen: a missing pack is logged once, not every frame.
  gFeLoadingScreenPrepared = 1;
}
void FE_DrawLoadingScreen() { FE_MAIN_DrawQuickLoadPicture(); }
