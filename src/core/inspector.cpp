// The debug inspector: the menu tree, its registration, editing with the pad, drawing through
// the renderer's hooks, the screen-effect choice and the per-camera axis pass.
#include "core/inspector.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/debugdisp.h"
#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/d3dlog.h"
#include "core/profile.h"
#include "core/xbinput.h"

// Keeps a tree of menus whose items point at variables, lets the pad edit those variables in place
// and prints the current menu through installed hooks. inspectorBuildDebugMenus frees the old
// tree, adds the fixed menus and then runs the registrars, so page builders and registrars have to
// be installed before it. Each frame inspectorUpdate handles the open key, moves the cursor and
// edits, and inspectorDraw shows the same current menu and item. The pad layer reads
// gInspectorOpen to withhold shared buttons from the game. inspectorDebugPass is separate: it
// draws scene aids for visible cameras according to the show switches.
INSPECTOR_MENU gInspectorRootMenu = {const_cast<char*>("MAIN DEBUG MENU"), 0, nullptr, nullptr, nullptr};
INSPECTOR_MENU* gInspectorCurrentMenu = &gInspectorRootMenu;
INSPECTOR_ITEM* gInspectorCurrentItem = nullptr;
uint32_t gInspectorOpen = 0;
INSPECTOR_MENU* gInspectorSoundMenu = nullptr;
int32_t gInspectorSoundGroup = 0, gInspectorSoundScript = 0;
uint32_t gInspectorEmitter = 0;

// The menu writes the switches; the latches record which choice has already been taken. A switch
// at 1 with its latch at 0 is therefore a new choice, which screenEffectChoice turns into
// gScreenEffectOverride.
uint32_t gScreenEffectSwitch[7] = {1, 0, 0, 0, 0, 0, 0};
uint32_t gScreenEffectLatch[7] = {1, 0, 0, 0, 0, 0, 0};
int32_t gScreenEffectOverride = 0;

uint32_t gPerformanceCounterOld = 0, gResetPerformanceCounterOld = 0, gShowSkeleton = 0, gShowIKAxes = 0,
         gShowLights = 0, gShowShadows = 0, gShowNearestLight = 0, gShowMountPoints = 0, gParticleStatsSwitch = 0,
         gRavvikInvisible = 0, gShowNpcLosLine = 0, gShowLastFightCameraPath = 0, gShowLastAnimationPath = 0,
         gShowMemoryProfiles = 0;
uint32_t gShowPerformance = 0, gResetPerformance = 0;
uint32_t gShadowsSwitch = 1, gVuParticleRenderer = 1, gControlstateDebugPrintfs = 1, gParticlesSwitch = 1,
         gCharactersSwitch = 1, gObjectsSwitch = 1, gTransparenciesSwitch = 1, gEnvironmentSwitch = 1, gHudSwitch = 1,
         gTexturesSwitch = 1;
int32_t gPhysicsMeshConstrainLoops = 3;
float gPhysicsMeshGravity = -16.6f, gPhysicsMeshDragCoef = 0.89f;

namespace {

INSPECTOR_DRAW_HOOKS gDraw{};
INSPECTOR_SOUND_HOOKS gSound{};
InspectorBodyPartLookup gBodyPart = nullptr;
InspectorPageBuilder gPages[INSPECTOR_PAGE_COUNT] = {};
InspectorRegistrar gRegistrars[32] = {};
int gRegistrarCount = 0;

// Variables of items whose owners live above core and have not taken them over: the item edits
// its own cell until the owner retargets it to its variable.
union HeldCell {
  // The helper that hands out a cell picks the member and the item's type has to read the same
  // one. Byte items get an integer cell and edit its first byte.
  uint32_t u;
  int32_t i;
  float f;
};
// Items keep pointers into this array, so it has a fixed size and cells are not given back one by
// one; a rebuild of the menus starts again from the first.
HeldCell gHeld[256];
int gHeldCount = 0;

// The per-frame text count of inspectorPrint.
uint32_t gTextFrame = 0xFFFFFFFFu;
int32_t gTextsThisFrame = 0;
bool gTextDropLogged = false;

bool gOpenKeyWasDown = false;

char* copyText(const char* text) {
  // Null text becomes an empty string. The copy belongs to the menu or item and is freed by
  // inspectorFreeMenu, which lets callers pass names built in a local buffer. It is null when
  // memory runs out, so readers of names and titles test for that.
  size_t n = std::strlen(text ? text : "") + 1;
  char* c = static_cast<char*>(std::malloc(n));
  if (c) std::memcpy(c, text ? text : "", n);
  return c;
}

INSPECTOR_ITEM* appendItem(INSPECTOR_MENU* menu, const char* name, void* target, uint32_t type, const char* help) {
  if (!menu) menu = &gInspectorRootMenu;
  auto* item = static_cast<INSPECTOR_ITEM*>(std::calloc(1, sizeof(INSPECTOR_ITEM)));
  if (!item) return nullptr;
  item->type = type;
  item->name = copyText(name);
  // The help text is kept by pointer, unlike the name, so it must outlive the item; the menus here
  // pass string literals.
  item->help = help;
  item->target = target;
  item->prev = menu->lastItem;
  if (menu->lastItem) menu->lastItem->next = item;
  else menu->firstItem = item;
  menu->lastItem = item;
  ++menu->itemCount;
  // Adding an item to any menu puts the cursor back on the current menu's first item. This gives
  // an empty menu a cursor once it gets its first item, but also moves the cursor if items are
  // added while the inspector is open.
  gInspectorCurrentItem = gInspectorCurrentMenu ? gInspectorCurrentMenu->firstItem : nullptr;
  return item;
}

bool newlyPressed(int button) {
  uint64_t bit = padBit(button);
  return ((gPad.held ^ gPad.previous) & gPad.held & bit) != 0;
}

constexpr float kDegree = 0.017453292f;
constexpr float kTwoPi = 6.2831855f;

float wrapRadians(float v) {
  // 251.32741 is 40 full turns, added so that a negative angle is positive before fmod, whose
  // result keeps the sign of its input. The result lies between -pi and pi: -0.1 becomes 251.227,
  // then 6.183, then -0.1 again.
  v = std::fmod(v + 251.32741f, kTwoPi);
  if (v >= 3.1415927f) v -= kTwoPi;
  return v;
}

float shownDegrees(const INSPECTOR_ITEM* item) {
  float value = *static_cast<const float*>(item->target);
  // Degrees are first turned into radians (0.0027777778 is 1/360) so both angle types share one
  // wrap, and the next line turns the result back (0.15915494 is 1 / 2pi). A stored 270 degrees
  // wraps to 270 and is then shown as -90.
  if ((item->type & INSPECTOR_TYPE_MASK) == INSPECTOR_DEGREES) value = value * kTwoPi * 0.0027777778f;
  float d = std::fmod(value + 251.32741f, kTwoPi) * 360.0f * 0.15915494f;
  if (d > 180.0f) d -= 360.0f;
  // 0 lands a hair below a full turn in the wrap above; it shows as 0.00, not -0.00.
  if (std::fabs(d) < 0.005f) d = 0.0f;
  return d;
}

// Applies one step s (-1, 0 or 1) and the accept button to what the item points at. The type code
// alone decides how the target is read, so a target of another type would be overwritten wrongly.
// Stepping comes before accept, so where accept means zero the result is 0 even if a direction is
// held too.
void editItem(INSPECTOR_ITEM* item, int32_t s, bool accept) {
  uint32_t code = item->type & INSPECTOR_TYPE_MASK;
  void* t = item->target;
  if (code == INSPECTOR_SUBMENU) {
    if (accept && t) {
      gInspectorCurrentMenu = static_cast<INSPECTOR_MENU*>(t);
      // An empty submenu leaves the cursor null; inspectorUpdate then skips editing but still lets
      // the back button leave.
      gInspectorCurrentItem = gInspectorCurrentMenu->firstItem;
    }
    return;
  }
  if (code == INSPECTOR_ACTION) {
    // For an action the target is itself the address of a function without arguments, not a
    // variable.
    if (accept && t) reinterpret_cast<void (*)()>(t)();
    return;
  }
  if (!t) return;
  auto* f = static_cast<float*>(t);
  auto* u = static_cast<uint32_t*>(t);
  auto* i = static_cast<int32_t*>(t);
  auto floatStep = [&](float step, bool acceptZero) {
    *f += float(s) * step;
    if (accept && acceptZero) *f = 0.0f;
  };
  switch (code) {
    case INSPECTOR_SWITCH:
      if (accept) *u ^= 1u;
      break;
    case INSPECTOR_INT:
      *i += s;
      if (accept) *i = 0;
      break;
    case INSPECTOR_RADIANS: {
      float v = wrapRadians(*f + float(s) * kDegree);
      if (accept) v = 0.0f;
      *f = v;
      break;
    }
    case INSPECTOR_DEGREES: {
      // The variable stays in degrees while the step and wrap are done in radians. One step up
      // from 180 passes half a turn and is stored as about -179.
      float v = wrapRadians(*f * kTwoPi * 0.0027777778f + float(s) * kDegree);
      if (accept) v = 0.0f;
      *f = v * 360.0f * 0.15915494f;
      break;
    }
    case INSPECTOR_COLOUR:
      *f += float(s);
      if (*f < 0.0f) *f = 0.0f;
      if (*f > 255.0f) *f = 255.0f;
      if (accept) *f = 0.0f;
      break;
    case INSPECTOR_FLOAT_1: floatStep(1.0f, true); break;
    case INSPECTOR_FLOAT_005: floatStep(0.05f, true); break;
    case INSPECTOR_FLOAT_0005: floatStep(0.005f, true); break;
    case INSPECTOR_FLOAT_00001: floatStep(0.0001f, true); break;
    case INSPECTOR_UNIT:
      *f += float(s) * 0.005f;
      if (*f < 0.0f) *f = 0.0f;
      if (*f > 1.0f) *f = 1.0f;
      if (accept) *f = 0.0f;
      break;
    case INSPECTOR_TRIGGER:
      if (accept) *u = 1;
      break;
    case INSPECTOR_BODY_PART: {
      // The value is walked as a single bit: right halves it, left doubles it. It stays between 1
      // and the limit, which the item flag raises from 0x10 to 0x40000000. Halving 1 gives 0,
      // which is put back to 1; doubling 0x40000000 gives 0x80000000, which is cut back to the
      // limit. Accept replaces the value with the other one the lookup supplies, if it finds any.
      uint32_t limit = (item->type & INSPECTOR_ITEM_FLAG) ? 0x40000000u : 0x10u;
      if (s == 1) *u = uint32_t(int32_t(*u) >> 1);
      else if (s == -1) *u = *u * 2u;
      if (*u == 0) *u = 1;
      if (*u > limit) *u = limit;
      if (accept && gBodyPart) {
        const char* name = nullptr;
        uint32_t other = 0;
        if (gBodyPart(*u, (item->type & INSPECTOR_ITEM_FLAG) ? 1u : 0u, &name, &other)) *u = other;
      }
      break;
    }
    case INSPECTOR_BYTE: {
      auto* b = static_cast<uint8_t*>(t);
      *b = uint8_t(*b + s);
      break;
    }
    case INSPECTOR_FLOAT_1000: *f += float(s) * 1000.0f; break;
    case INSPECTOR_SOUND_GROUP: {
      int32_t before = *i;
      *i += s;
      if (*i < 0) *i = 0;
      // A null name marks an index past the end, so the step is undone; without the hook the value
      // cannot change. Script indices count within a group, so a valid group sets the script back
      // to 0 rather than leave an index the group may not have.
      if (!gSound.groupName || !gSound.groupName(*i)) *i = before;
      else gInspectorSoundScript = 0;
      break;
    }
    case INSPECTOR_SOUND_SCRIPT: {
      int32_t before = *i;
      *i += s;
      if (*i < 0) *i = 0;
      // The same end test as for groups, made against the group now chosen.
      if (!gSound.scriptName || !gSound.scriptName(gInspectorSoundGroup, *i)) *i = before;
      break;
    }
    default:
      break;
  }
}

void print(const char* text, int32_t x16, int32_t y16) { inspectorPrint(text, x16, y16); }

// The help text in lines broken at line feeds and past 416 grid units (52 characters of 8),
// placed above the menu's title, lines 9 units apart.
void drawHelp(const char* help, int32_t y0) {
  constexpr int kWidth = 52;
  char lines[16][kWidth + 1];
  int count = 0;
  const char* p = help;
  while (*p && count < 16) {
    int n = 0;
    while (p[n] && p[n] != '\n' && n < kWidth) ++n;
    // n is at most kWidth, which leaves room for the terminator. Two line feeds in a row give n =
    // 0 and so a blank line, while one right after a full 52 characters is swallowed below and
    // adds none. Text past 16 lines is not shown.
    std::memcpy(lines[count], p, size_t(n));
    lines[count][n] = 0;
    ++count;
    p += n;
    if (*p == '\n') ++p;
  }
  // Coordinates are in sixteenths, so 144 is one 9-unit line. With two lines they land 3 and 2
  // lines above the title, leaving one line empty between help and title.
  for (int k = 0; k < count; ++k) print(lines[k], 0x300, y0 - 144 * (count + 1 - k));
}

void screenEffectChoice() {
  for (int i = 0; i < 7; ++i) {
    // The choice in force has both its values at 1 and is passed over. If switch 3 is set while 0
    // is latched, the loop takes 3 as the override, clears both arrays and sets only entry 3,
    // which makes the seven switches exclusive.
    if (gScreenEffectSwitch[i] == 1 && gScreenEffectLatch[i] == 0) {
      gScreenEffectOverride = i;
      for (int k = 0; k < 7; ++k) gScreenEffectSwitch[k] = gScreenEffectLatch[k] = 0;
      gScreenEffectSwitch[i] = 1;
      gScreenEffectLatch[i] = 1;
    }
  }
}

void closeInspector() {
  gInspectorOpen = 0;
  // The button that closed the menu is usually still down. Without the latch, game buttons sharing
  // its input would look newly pressed on the next pad update.
  inputLatchMenuButtons(&gPad);
}

// ---- the main tree ----
uint32_t* heldU32(uint32_t v) {
  // When the cells run out the item gets a null target: it is still listed, but shows no value and
  // ignores edits until it is given a target.
  if (gHeldCount >= 256) return nullptr;
  gHeld[gHeldCount].u = v;
  return &gHeld[gHeldCount++].u;
}
int32_t* heldI32(int32_t v) {
  if (gHeldCount >= 256) return nullptr;
  gHeld[gHeldCount].i = v;
  return &gHeld[gHeldCount++].i;
}
float* heldF32(float v) {
  if (gHeldCount >= 256) return nullptr;
  gHeld[gHeldCount].f = v;
  return &gHeld[gHeldCount++].f;
}

void sw(INSPECTOR_MENU* m, const char* name, uint32_t* target) { inspectorAddItemNoHelp(m, name, target, INSPECTOR_SWITCH); }
// Unlike sw, which edits a variable directly, this gives the item a cell of its own holding the
// start value. Changing it has no effect elsewhere until the item is retargeted.
void heldSwitch(INSPECTOR_MENU* m, const char* name, uint32_t start = 0, const char* help = nullptr) {
  inspectorAddItem(m, name, heldU32(start), INSPECTOR_SWITCH, help);
}
void heldFloat(INSPECTOR_MENU* m, const char* name, uint32_t type, float start = 0.0f, const char* help = nullptr) {
  inspectorAddItem(m, name, heldF32(start), type, help);
}
void heldInt(INSPECTOR_MENU* m, const char* name, uint32_t type, int32_t start = 0, const char* help = nullptr) {
  inspectorAddItem(m, name, heldI32(start), type, help);
}
void page(INSPECTOR_PAGE which, INSPECTOR_MENU* menu) {
  // The menu itself is made by the caller, so without a builder it is still there but empty.
  if (gPages[which]) gPages[which](menu);
}

void buildDebugInfo() {
  INSPECTOR_MENU* m = inspectorAddMenu(nullptr, "Debug Info", "Debug Info");
  profileGraphsInit(m);
  sw(m, "Show Performance", &gShowPerformance);
  sw(m, "Reset Performance", &gResetPerformance);
  // The camera menu hangs from the root, not from Debug Info, because its parent is null; the
  // items that follow still go to Debug Info.
  page(INSPECTOR_PAGE_CAMERA, inspectorAddMenu(nullptr, "Camera", "Camera"));
  sw(m, "Show Mount Points", &gShowMountPoints);
  sw(m, "VU Particle Renderer", &gVuParticleRenderer);
  heldSwitch(m, "Show NPC View Cones");
  sw(m, "Show NPC LOS Line", &gShowNpcLosLine);
  sw(m, "Performance Counter (old)", &gPerformanceCounterOld);
  sw(m, "Reset Performance Counter (old)", &gResetPerformanceCounterOld);
  sw(m, "Show Skeleton", &gShowSkeleton);
  sw(m, "Show IK axes", &gShowIKAxes);
  sw(m, "Show Lights", &gShowLights);
  sw(m, "Show Shadows", &gShowShadows);
  sw(m, "Show Nearest Light", &gShowNearestLight);
  heldSwitch(m, "Show Character Collision Volumes");
  heldSwitch(m, "Show Full Character Cylinder");
  heldSwitch(m, "Show Camera Bounding Boxes");
  sw(m, "Show memory profiles", &gShowMemoryProfiles);
  sw(m, "Controlstate debug printfs", &gControlstateDebugPrintfs);
  sw(m, "Show last fight camera path", &gShowLastFightCameraPath);
  sw(m, "Show last animation path", &gShowLastAnimationPath);
  heldSwitch(m, "Show NEAREST GUNS Data");
  heldSwitch(m, "Player Convex Collisions");
}

void buildCheats() {
  INSPECTOR_MENU* m = inspectorAddMenu(nullptr, "Cheats", "Cheats");
  sw(m, "Ravvik Invisible", &gRavvikInvisible);
  for (const char* name : {"Ravvik Invulnerable", "Baddies Stand Still", "Unlock all doors", "Full Inventory",
                           "Freeze Objects"})
    heldSwitch(m, name);
  sw(m, "One Hit Kill", &gCheatOneHitKill);
  sw(m, "Disable HUD", &gCheatDisableHud);
  heldFloat(m, "Gravity", INSPECTOR_FLOAT_005);
  sw(m, "Disable Mission Countdown", &gCheatDisableMissionCountdown);
  heldSwitch(m, "Disable collisions");
  heldInt(m, "Strike Level Gained", INSPECTOR_INT, 0, "Strike Level that Ravvik has progressed to");
  // A null menu means the root, so these entries appear in the main list and not under Cheats.
  heldSwitch(nullptr, "Steering in mid-air in running jump");
  heldFloat(nullptr, "Extra chr/object collision radius", INSPECTOR_FLOAT_0005);
  heldFloat(nullptr, "Extra chr/character collision radius", INSPECTOR_FLOAT_0005);
  heldSwitch(nullptr, "Disable Rail & Fixed Cameras", 1);
}

void buildSunAndClipping() {
  INSPECTOR_MENU* m = inspectorAddMenu(nullptr, "Sun", "Sun");
  heldSwitch(m, "On/Off");
  heldFloat(m, "Time of day (24h)", INSPECTOR_FLOAT_005);
  heldFloat(m, "East (degrees)", INSPECTOR_FLOAT_1);
  for (const char* part : {"glare", "back"}) {
    // One buffer serves for a series of names, which works because each item copies its name. The
    // longest made here, "Radius (glare)", fits well within 32 bytes.
    char name[32];
    std::snprintf(name, sizeof name, "Radius (%s)", part);
    heldFloat(m, name, INSPECTOR_FLOAT_1);
    for (const char* colour : {"Red", "Green", "Blue"}) {
      std::snprintf(name, sizeof name, "%s (%s)", colour, part);
      heldInt(m, name, INSPECTOR_BYTE);
    }
  }
  m = inspectorAddMenu(nullptr, "Clipping", "Clipping");
  for (const char* name : {"X Extent", "Y Extent", "X Extent (Tight)", "Y Extent (Tight)"})
    heldFloat(m, name, INSPECTOR_FLOAT_1);
}

void buildGameplay() {
  INSPECTOR_MENU* m = inspectorAddMenu(nullptr, "Gameplay Options", "Gameplay Options");
  heldFloat(m, "Simple Directional Rolls", INSPECTOR_FLOAT_005, 0.0f, "Rolls go straight in the stick's direction");
  heldFloat(m, "Dodge Flick Delay", INSPECTOR_FLOAT_005, 0.0f, "Seconds a stick flick waits to become a dodge");
  heldInt(m, "Dodge Pad Minimum", INSPECTOR_INT, 0, "Smallest stick value that counts as a dodge flick");
  heldFloat(m, "Smooth Motion MaxVel", INSPECTOR_FLOAT_005, 0.0f, "Top speed of the smoothed stick motion");
  heldFloat(m, "Smooth Motion Accel", INSPECTOR_FLOAT_005, 0.0f, "Acceleration of the smoothed stick motion");
  heldFloat(m, "Smooth Motion Decel", INSPECTOR_FLOAT_005, 0.0f, "Deceleration of the smoothed stick motion");
  heldFloat(m, "Run Speed Threshold", INSPECTOR_FLOAT_005, 0.0f, "Stick strength above which Ravvik runs");

  INSPECTOR_MENU* f = inspectorAddMenu(m, "Fighting Options", "Fighting Options");
  // An action without a target does nothing on accept. A registrar can find the item with
  // inspectorFindMenu and inspectorFindItem and give it a function with inspectorSetItemTarget.
  inspectorAddItem(f, "New system", nullptr, INSPECTOR_ACTION, "Sets the new fighting values");
  inspectorAddItem(f, "Old system", nullptr, INSPECTOR_ACTION, "Sets the old fighting values");
  for (const char* name : {"Speed (Motion)", "Speed (Punch)", "Speed (Kick)", "Speed (Slash)", "Speed (Dodge)",
                           "Speed (Other)"})
    heldFloat(f, name, INSPECTOR_FLOAT_0005, 1.0f);
  heldInt(f, "Number of Lock Buttons", INSPECTOR_INT, 1, "How many buttons hold the lock on an enemy");
  heldSwitch(f, " ..lock is a toggle", 0, "A press locks on and the next press lets go");
  heldSwitch(f, "Force Ravvik to Fight", 0, "Ravvik stays in the fighting stance");
  heldSwitch(f, "Always AutoLock Closest", 0, "The lock always takes the closest enemy");
  heldSwitch(f, "Don't always face enemy", 0, "Ravvik may turn away from the locked enemy");
  heldFloat(f, "Lock initiate max distance", INSPECTOR_FLOAT_005, 0.0f, "Farthest enemy a lock starts on");
  heldFloat(f, "Lock cancel distance", INSPECTOR_FLOAT_005, 0.0f, "Distance at which a lock ends");
  heldFloat(f, "Lock initiate max Y distance", INSPECTOR_FLOAT_005, 0.0f, "Largest height difference for a lock");
  heldFloat(f, "Lock cancel min distance", INSPECTOR_FLOAT_005, 0.0f, "Nearest distance at which a lock ends");
  heldSwitch(f, "Strike from anywhere", 0, "Strikes start whatever the relative pose");
  heldSwitch(f, "Safe Strikes Always on", 0, "Strikes never fail");

  INSPECTOR_MENU* rage = inspectorAddMenu(m, "Rage Mode", "Rage Mode");
  // An installed builder fills the menu alone; the items below are the fallback, of which the
  // first four edit live variables and the rest edit their own cells. Doing both would list
  // entries twice.
  if (gPages[INSPECTOR_PAGE_RAGE]) page(INSPECTOR_PAGE_RAGE, rage);
  else {
    inspectorAddItemNoHelp(rage, "Max Time In Rage", &gPlayerStats.maxRageTime, INSPECTOR_FLOAT_0005);
    inspectorAddItemNoHelp(rage, "Rage Heal Time Delay", &gRageHealTimeDelay, INSPECTOR_FLOAT_0005);
    inspectorAddItemNoHelp(rage, "Player Damage MULTIPLIER", &gPlayerDamageMultiplier, INSPECTOR_FLOAT_0005);
    inspectorAddItemNoHelp(rage, "Rage Animation Speed", &gRageAnimSpeed, INSPECTOR_FLOAT_0005);
    heldFloat(rage, "Rage Heal Speed", INSPECTOR_FLOAT_0005, 1.0f);
    heldFloat(rage, "Ravvik takes COMBAT DAMAGE Rage", INSPECTOR_FLOAT_00001);
    heldFloat(rage, "Ravvik HURTS ENEMY RAGE", INSPECTOR_FLOAT_00001);
  }
  INSPECTOR_MENU* health = inspectorAddMenu(m, "Ravvik Health", "Ravvik Health");
  if (gPages[INSPECTOR_PAGE_HEALTH]) page(INSPECTOR_PAGE_HEALTH, health);
  else {
    inspectorAddItemNoHelp(health, "Health Heal Time Delay", &gHealthHealTimeDelay, INSPECTOR_FLOAT_005);
    heldFloat(health, "Health Heal Speed", INSPECTOR_FLOAT_005, 15.0f);
    heldFloat(health, "Health SEGMENT1 HEALING SLOWDOWN", INSPECTOR_FLOAT_00001, 2.0f);
    heldFloat(health, "Health SEGMENT2 HEALING SLOWDOWN", INSPECTOR_FLOAT_00001, 1.5f);
  }
}

void buildRenderingMenus() {
  INSPECTOR_MENU* m = inspectorAddMenu(nullptr, "Animation", "Animation");
  // INSPECTOR_ON_PRESS makes one push of the D-pad one step; without it a held direction steps on
  // each update.
  heldInt(m, "Camera Animation Number", INSPECTOR_INT | INSPECTOR_ON_PRESS, -1, "Value of -1 means use smart selection");
  heldFloat(m, "Default Speed", INSPECTOR_FLOAT_0005, 1.0f);
  heldSwitch(m, "Animation Curves", 1);
  heldSwitch(m, "Animation Optimisation", 1);

  m = inspectorAddMenu(nullptr, "Shadows", "Shadows");
  sw(m, "Shadows Active", &gShadowsSwitch);
  m = inspectorAddMenu(nullptr, "Lights", "Lights");
  heldSwitch(m, "Realtime Lighting", 1);
  heldSwitch(m, "Convert dim lights to ambient");
  m = inspectorAddMenu(nullptr, "Brightness", "Global brightness");
  heldFloat(m, "Brightness ceiling", INSPECTOR_FLOAT_1, 255.0f);

  page(INSPECTOR_PAGE_INVERSE_KINEMATICS, inspectorAddMenu(nullptr, "Inverse Kinematics", "Inverse Kinematics"));

  m = inspectorAddMenu(nullptr, "Screen Mode Browser", "Screen Mode Browser");
  heldInt(m, "Half-Height", INSPECTOR_TRIGGER);
  heldInt(m, "Half-Height Blurred", INSPECTOR_TRIGGER);
  heldInt(m, "    -> Blur", INSPECTOR_INT);
  heldInt(m, "Full-Height AA", INSPECTOR_TRIGGER);
  heldInt(m, "    -> AA blend", INSPECTOR_INT);

  m = inspectorAddMenu(nullptr, "Screen Effects", "Screen Effects");
  heldFloat(m, "TRC Visible Screen area", INSPECTOR_FLOAT_0005, 0.85f);
  heldFloat(m, "Screen X Scale", INSPECTOR_FLOAT_0005, 1.0f);
  heldFloat(m, "Screen Y Scale", INSPECTOR_FLOAT_0005, 1.0f);
  static const char* const kEffects[7] = {"None", "Dazed", "Feral....?", "Slight Blur", "Very Slight Blur",
                                          "Cheap Subtle Blur", "Stealth"};
  // Accept writes 1 into one switch and leaves the old choice set. screenEffectChoice sorts this
  // out at the start of the next inspectorUpdate, so items point at the switches and not at the
  // latches.
  for (int k = 0; k < 7; ++k) inspectorAddItemNoHelp(m, kEffects[k], &gScreenEffectSwitch[k], INSPECTOR_TRIGGER);
}

void buildRootAndSystems() {
  inspectorAddItemNoHelp(nullptr, "Global Time Scale", &gTimeScale, INSPECTOR_FLOAT_0005);
  heldSwitch(nullptr, "Use Frame Compensation", 1);
  heldSwitch(nullptr, "Clip Renderer To Frustrum", 1);
  sw(nullptr, "Particle Stats", &gParticleStatsSwitch);
  heldSwitch(nullptr, "Music toggle", 1);
  heldSwitch(nullptr, "Show stream status");
  heldSwitch(nullptr, "force music track");
  heldInt(nullptr, "force music track number", INSPECTOR_INT);
  heldInt(nullptr, "MAX SFX volume tweak", INSPECTOR_INT);

  INSPECTOR_MENU* m = inspectorAddMenu(nullptr, "Renderer Switching", "Renderer Switching");
  heldSwitch(m, "VSync Wait", 1);
  heldSwitch(m, "Display Stats");
  heldSwitch(m, "Wireframe");
  heldFloat(m, "Master Light scale", INSPECTOR_FLOAT_0005, 1.0f);
  heldFloat(m, "Ambient Light scale", INSPECTOR_FLOAT_00001, 1.0f);
  heldFloat(m, "Gamma ramp power", INSPECTOR_FLOAT_0005, 1.0f);
  heldSwitch(m, "Fogging permitted", 1);
  heldSwitch(m, "Fog AlphaBlend fix-up", 1);
  heldFloat(m, "Fog Far Distance", INSPECTOR_FLOAT_005);
  heldFloat(m, "Fog Density scale", INSPECTOR_FLOAT_0005, 1.0f);
  heldSwitch(m, "Correct TexAddressing", 1);
  heldSwitch(m, "Toggle TexAddressing");
  sw(m, "Environment", &gEnvironmentSwitch);
  sw(m, "Characters", &gCharactersSwitch);
  sw(m, "Objects", &gObjectsSwitch);
  sw(m, "Particles", &gParticlesSwitch);
  sw(m, "Textures", &gTexturesSwitch);
  // The Shadows menu has an item for this same variable, so a change in one menu shows in the
  // other.
  sw(m, "Shadows", &gShadowsSwitch);
  heldSwitch(m, "Effects", 1);
  sw(m, "HUD", &gHudSwitch);
  sw(m, "Transparencies", &gTransparenciesSwitch);
  heldSwitch(m, "Force clear screen");
  heldSwitch(m, "Animated lights", 1);
  heldSwitch(m, "Screen effects off");

  m = inspectorAddMenu(nullptr, "Sound System", "Sound System");
  // Remembered so that inspectorUpdate plays scripts only while this menu is on screen;
  // inspectorFreeAll clears it with the tree.
  gInspectorSoundMenu = m;
  heldSwitch(m, "Show Sound System Stats");
  heldSwitch(m, "Show Sound Emitters");
  heldFloat(m, "Adjust Attenuation Gamma", INSPECTOR_FLOAT_0005, 1.0f);
  heldFloat(m, "Adjust Soundscript Gamma", INSPECTOR_FLOAT_0005, 1.0f);
  heldFloat(m, "Adjust Master Volume Gamma", INSPECTOR_FLOAT_0005, 1.0f);
  inspectorAddItemNoHelp(m, "Master Table", &gInspectorSoundGroup, INSPECTOR_ON_PRESS | INSPECTOR_SOUND_GROUP);
  inspectorAddItemNoHelp(m, "Local Table", &gInspectorSoundScript, INSPECTOR_ON_PRESS | INSPECTOR_SOUND_SCRIPT);

  m = inspectorAddMenu(nullptr, "Particle System", "Particle System");
  heldSwitch(m, "Stats Screen");
  heldSwitch(m, "Draw Bounding Boxes");
  heldSwitch(m, "Draw Wireframe");
  inspectorAddItemNoHelp(m, "Test Func", nullptr, INSPECTOR_ACTION);

  m = inspectorAddMenu(nullptr, "PhysicsMesh", "PhysicsMesh");
  inspectorAddItemNoHelp(m, "physics mesh constrain loops", &gPhysicsMeshConstrainLoops, INSPECTOR_INT);
  inspectorAddItemNoHelp(m, "physics mesh gravity", &gPhysicsMeshGravity, INSPECTOR_FLOAT_1);
  inspectorAddItemNoHelp(m, "physics mesh drag coef", &gPhysicsMeshDragCoef, INSPECTOR_FLOAT_1);

  m = inspectorAddMenu(nullptr, "Special Controls", "Special Controls");
  for (const char* gun : {"Oilrig Gun", "M3 Big Gun"}) {
    // Both guns get the same item names, so a lookup must first find the gun's menu by title and
    // then the item inside it.
    INSPECTOR_MENU* g = inspectorAddMenu(m, gun, gun);
    for (const char* name : {"UD Max Vel", "UD Accel", "UD Decel", "FOV Max Vel", "FOV Accel", "LR Max Vel",
                             "LR Accel", "LR Decel", "FOV SPEED SCALE"})
      heldFloat(g, name, INSPECTOR_FLOAT_0005);
  }
}

}  // namespace

// ---- registration ----
INSPECTOR_MENU* inspectorAddMenu(INSPECTOR_MENU* parent, const char* name, const char* title) {
  if (!parent) parent = &gInspectorRootMenu;
  auto* menu = static_cast<INSPECTOR_MENU*>(std::calloc(1, sizeof(INSPECTOR_MENU)));
  if (!menu) return nullptr;
  menu->title = copyText(title);
  menu->parent = parent;
  // The name labels the row in the parent and the title heads the menu itself. They can differ, as
  // with "Brightness" and "Global brightness", and inspectorFindMenu compares the title.
  appendItem(parent, name, menu, INSPECTOR_SUBMENU, nullptr);
  return menu;
}

INSPECTOR_ITEM* inspectorAddItem(INSPECTOR_MENU* menu, const char* name, void* target, uint32_t type,
                                 const char* help) {
  // The flag is removed from the caller's type, so it gets set through inspectorAddFlaggedItem
  // alone, after the item exists.
  return appendItem(menu, name, target, type & ~INSPECTOR_ITEM_FLAG, help);
}

INSPECTOR_ITEM* inspectorAddItemNoHelp(INSPECTOR_MENU* menu, const char* name, void* target, uint32_t type) {
  return inspectorAddItem(menu, name, target, type, nullptr);
}

INSPECTOR_ITEM* inspectorAddFlaggedItem(INSPECTOR_MENU* menu, const char* name, void* target, uint32_t flag,
                                        const char* help) {
  INSPECTOR_ITEM* item = inspectorAddItem(menu, name, target, INSPECTOR_ON_PRESS | INSPECTOR_BODY_PART, help);
  if (item && flag) item->type |= INSPECTOR_ITEM_FLAG;
  return item;
}

void inspectorSetItemTarget(INSPECTOR_ITEM* item, void* target) {
  // The type is left alone, so the new target must hold what that type reads. The value in the old
  // cell is not carried over: the item shows the new variable's value from then on.
  if (item) item->target = target;
}

namespace {
// Searches depth first in the order of registration, testing a menu before those beneath it, and
// stops at the first match. With two menus of the same title the earlier one in this order is
// found. Menus that hold a copy of no title, after a failed allocation, are passed over but still
// searched.
INSPECTOR_MENU* findMenuBelow(INSPECTOR_MENU* menu, const char* title) {
  for (INSPECTOR_ITEM* item = menu->firstItem; item; item = item->next) {
    if ((item->type & INSPECTOR_TYPE_MASK) != INSPECTOR_SUBMENU || !item->target) continue;
    auto* sub = static_cast<INSPECTOR_MENU*>(item->target);
    if (sub->title && std::strcmp(sub->title, title) == 0) return sub;
    if (INSPECTOR_MENU* found = findMenuBelow(sub, title)) return found;
  }
  return nullptr;
}
}  // namespace

INSPECTOR_MENU* inspectorFindMenu(const char* title) {
  if (!title) return nullptr;
  if (std::strcmp(gInspectorRootMenu.title, title) == 0) return &gInspectorRootMenu;
  return findMenuBelow(&gInspectorRootMenu, title);
}

INSPECTOR_ITEM* inspectorFindItem(const INSPECTOR_MENU* menu, const char* name) {
  if (!menu) menu = &gInspectorRootMenu;
  if (!name) return nullptr;
  // Looks at this menu's own items and not into submenus. The match is exact, including leading
  // spaces such as those in " ..lock is a toggle", and the first of two equal names wins.
  for (INSPECTOR_ITEM* item = menu->firstItem; item; item = item->next)
    if (item->name && std::strcmp(item->name, name) == 0) return item;
  return nullptr;
}

void inspectorSetDrawHooks(const INSPECTOR_DRAW_HOOKS& hooks) { gDraw = hooks; }
const INSPECTOR_DRAW_HOOKS& inspectorDrawHooks() { return gDraw; }
void inspectorSetPageBuilder(INSPECTOR_PAGE which, InspectorPageBuilder builder) {
  // The builder is just stored; it takes effect at the next inspectorBuildDebugMenus. A value
  // outside the page range is ignored.
  if (which >= 0 && which < INSPECTOR_PAGE_COUNT) gPages[which] = builder;
}
void inspectorAddRegistrar(InspectorRegistrar registrar) {
  if (!registrar) return;
  // A registrar added twice would add its items twice per build, so repeats are ignored. Past 32
  // entries new ones are dropped without a message. Registrars stay installed and run again on
  // each rebuild, when item pointers from the earlier build are no longer valid.
  for (int k = 0; k < gRegistrarCount; ++k)
    if (gRegistrars[k] == registrar) return;
  if (gRegistrarCount < 32) gRegistrars[gRegistrarCount++] = registrar;
}
void inspectorSetSoundHooks(const INSPECTOR_SOUND_HOOKS& hooks) { gSound = hooks; }
void inspectorSetBodyPartLookup(InspectorBodyPartLookup lookup) { gBodyPart = lookup; }

// ---- life cycle ----
void inspectorFreeMenu(INSPECTOR_MENU* menu) {
  if (!menu) return;
  INSPECTOR_ITEM* item = menu->firstItem;
  for (int32_t k = 0; k < menu->itemCount && item; ++k) {
    // The link is read before the item is freed. Submenus are freed through their items, while
    // other targets and help texts are left alone because the tree does not own them.
    INSPECTOR_ITEM* next = item->next;
    if ((item->type & INSPECTOR_TYPE_MASK) == INSPECTOR_SUBMENU)
      inspectorFreeMenu(static_cast<INSPECTOR_MENU*>(item->target));
    std::free(item->name);
    std::free(item);
    item = next;
  }
  // The root is a static object with a literal title, so neither may be passed to free; its items
  // are released like those of other menus.
  if (menu != &gInspectorRootMenu) {
    std::free(menu->title);
    std::free(menu);
  }
}

void inspectorFreeAll() {
  inspectorFreeMenu(&gInspectorRootMenu);
  // Freeing leaves the root's links pointing at released items, so they are cleared here, along
  // with the current menu, the cursor and the sound menu, which may have pointed into the tree.
  gInspectorRootMenu.itemCount = 0;
  gInspectorRootMenu.firstItem = gInspectorRootMenu.lastItem = nullptr;
  gInspectorRootMenu.parent = nullptr;
  gInspectorCurrentMenu = &gInspectorRootMenu;
  gInspectorCurrentItem = nullptr;
  gInspectorSoundMenu = nullptr;
}

uint32_t inspectorIsOpen() { return gInspectorOpen; }

void inspectorPrint(const char* text, int32_t x16, int32_t y16) {
  if (!text) return;
  if (gTextFrame != gTotalFrameCount) {
    gTextFrame = gTotalFrameCount;
    // Logging is allowed again only after a frame that stayed within the limit, so a run of
    // overfull frames gives one message and not one each. This works because dropped texts are
    // counted as well, taking the count past the limit.
    if (gTextsThisFrame <= kInspectorTextsPerFrame) gTextDropLogged = false;
    gTextsThisFrame = 0;
  }
  if (gTextsThisFrame >= kInspectorTextsPerFrame) {
    // The debug text list takes so many a frame: the rest of the frame's texts are dropped.
    if (!gTextDropLogged) {
      d3d_log_printf("Debug text list full: texts beyond %d a frame are dropped\r\n", int(kInspectorTextsPerFrame));
      gTextDropLogged = true;
    }
    ++gTextsThisFrame;
    return;
  }
  ++gTextsThisFrame;
  if (gDraw.debugText) gDraw.debugText(text, x16, y16);
}

void inspectorBuildDebugMenus() {
  inspectorFreeAll();
  gInspectorCurrentMenu = &gInspectorRootMenu;
  gInspectorCurrentItem = nullptr;
  gInspectorOpen = 0;
  // The cells can be reused only now that the items pointing at them are gone. Cells are handed
  // out afresh with their start values, so edits made to held items are lost in a rebuild.
  gHeldCount = 0;
  buildDebugInfo();
  buildCheats();
  buildSunAndClipping();
  buildGameplay();
  buildRenderingMenus();
  buildRootAndSystems();
  // Registrars come last so that they can look up the menus and items built above and point them
  // at their own variables.
  for (int k = 0; k < gRegistrarCount; ++k) gRegistrars[k]();
}

// ---- the frame ----
void inspectorUpdate() {
  // Done whether or not the inspector is open, and before editing, so a screen effect picked in
  // the menu takes hold on the following update.
  screenEffectChoice();

  // The open key: a new press opens the menu where it was left, or closes it.
  bool keyDown = (xbinputState().keyState[kInspectorOpenKey] & 0x80) != 0;
  // Comparing with the last update makes a held key count once; otherwise the inspector would open
  // and close in turn for as long as it is down.
  bool keyPressed = keyDown && !gOpenKeyWasDown;
  gOpenKeyWasDown = keyDown;
  bool openedNow = false;
  if (keyPressed) {
    if (gInspectorOpen) {
      closeInspector();
    } else {
      gInspectorOpen = 1;
      // Keeps the pad's presses in this update from editing the menu that has just appeared.
      openedNow = true;
      if (!gInspectorCurrentMenu) gInspectorCurrentMenu = &gInspectorRootMenu;
      if (!gInspectorCurrentItem) gInspectorCurrentItem = gInspectorCurrentMenu->firstItem;
    }
  }

  if (gInspectorOpen && !openedNow) {
    if (INSPECTOR_ITEM* item = gInspectorCurrentItem) {
      int8_t y = gPad.dpadY, py = gPad.prevDpadY, x = gPad.dpadX, px = gPad.prevDpadX;
      // A move needs a fresh push of the D-pad and goes one item. The list wraps: up from the
      // first item reaches the last, and down from the last reaches the first.
      if (y > 0 && py <= 0) item = item->prev ? item->prev : gInspectorCurrentMenu->lastItem;
      if (y < 0 && py >= 0) item = item->next ? item->next : gInspectorCurrentMenu->firstItem;
      gInspectorCurrentItem = item;
      int32_t s = 0;
      // Items marked on-press step once per push, which suits indices; others step on each update
      // while the direction is held, which suits slow-moving values. The cursor has moved by now,
      // so a step goes to the newly selected item.
      if (item->type & INSPECTOR_ON_PRESS) s = (x < 0 && px >= 0) ? -1 : (x > 0 && px <= 0) ? 1 : 0;
      else s = x < 0 ? -1 : x > 0 ? 1 : 0;
      if (!(item->type & INSPECTOR_READ_ONLY)) editItem(item, s, newlyPressed(kPadMenuAccept));
    }
    if (newlyPressed(kPadMenuBack)) {
      // The parent is entered at its first item, not at the submenu just left. The root has no
      // parent, so going back from there closes the inspector.
      if (gInspectorCurrentMenu->parent) {
        gInspectorCurrentMenu = gInspectorCurrentMenu->parent;
        gInspectorCurrentItem = gInspectorCurrentMenu->firstItem;
      } else {
        closeInspector();
      }
    }
  }

  // The sound test: play the chosen script.
  if (gInspectorSoundMenu && gInspectorCurrentMenu == gInspectorSoundMenu && newlyPressed(16) && gSound.playScript)
    gSound.playScript(&gInspectorEmitter, gInspectorSoundGroup, gInspectorSoundScript);
}

void inspectorItemValueText(const INSPECTOR_ITEM* item, char* out, int32_t size) {
  if (!out || size <= 0) return;
  // The text starts empty, so each early return and each case without a value leaves a valid
  // string, which inspectorDraw takes as nothing to print.
  out[0] = 0;
  if (!item) return;
  uint32_t code = item->type & INSPECTOR_TYPE_MASK;
  const void* t = item->target;
  if (code == INSPECTOR_SUBMENU) {
    std::snprintf(out, size_t(size), "->");
    return;
  }
  if (code == INSPECTOR_ACTION || !t) return;
  // These readers are called only in the cases whose type matches. Reading ahead of the switch
  // would treat a one-byte target as four bytes.
  auto f = [&] { return double(*static_cast<const float*>(t)); };
  auto u = [&] { return *static_cast<const uint32_t*>(t); };
  auto i = [&] { return *static_cast<const int32_t*>(t); };
  switch (code) {
    case INSPECTOR_SWITCH: std::snprintf(out, size_t(size), "%s", u() ? "ON" : "OFF"); break;
    case INSPECTOR_INT: std::snprintf(out, size_t(size), "%d", int(i())); break;
    case INSPECTOR_RADIANS:
    case INSPECTOR_DEGREES: std::snprintf(out, size_t(size), "%4.2f", double(shownDegrees(item))); break;
    case INSPECTOR_COLOUR:
    case INSPECTOR_FLOAT_1:
    case INSPECTOR_FLOAT_005:
    case INSPECTOR_FLOAT_0005:
    case INSPECTOR_FLOAT_00001:
    case INSPECTOR_FLOAT_1000: std::snprintf(out, size_t(size), "%f", f()); break;
    case INSPECTOR_UNIT: std::snprintf(out, size_t(size), "%1.3f", f()); break;
    case INSPECTOR_TRIGGER: std::snprintf(out, size_t(size), "%s", u() ? "SELECTED" : "-"); break;
    case INSPECTOR_BODY_PART: {
      const char* name = nullptr;
      uint32_t other = 0;
      if (gBodyPart && gBodyPart(u(), (item->type & INSPECTOR_ITEM_FLAG) ? 1u : 0u, &name, &other) && name)
        std::snprintf(out, size_t(size), "%s", name);
      break;
    }
    case INSPECTOR_BYTE: std::snprintf(out, size_t(size), "%d", int(*static_cast<const uint8_t*>(t))); break;
    case INSPECTOR_SOUND_GROUP:
      // An index without a name, or a missing hook, leaves the text empty.
      if (const char* n = gSound.groupName ? gSound.groupName(i()) : nullptr) std::snprintf(out, size_t(size), "%s", n);
      break;
    case INSPECTOR_SOUND_SCRIPT:
      if (const char* n = gSound.scriptName ? gSound.scriptName(gInspectorSoundGroup, i()) : nullptr)
        std::snprintf(out, size_t(size), "%s", n);
      break;
    default: break;
  }
}

void inspectorDraw() {
  if (!gInspectorOpen) return;
  INSPECTOR_MENU* menu = gInspectorCurrentMenu ? gInspectorCurrentMenu : &gInspectorRootMenu;
  if (gDraw.printSetFont) gDraw.printSetFont(253);
  if (gDraw.printSetColourRGB) gDraw.printSetColourRGB(0xFFFFFF);
  int32_t h = gDraw.screenHeight ? gDraw.screenHeight() : 448;
  // Places the list from the bottom up: 9 units per item and 41 below, times 16 for the text
  // position. With height 448 and 10 items the title is at 317 and the last row at 407, so longer
  // menus begin higher.
  int32_t y0 = (h - 9 * menu->itemCount - 41) * 16;
  if (gInspectorCurrentItem && gInspectorCurrentItem->help) drawHelp(gInspectorCurrentItem->help, y0);
  char line[320];
  std::snprintf(line, sizeof line, "---- %s ----", menu->title ? menu->title : "");
  print(line, 0x300, y0);
  int32_t k = 0;
  for (INSPECTOR_ITEM* item = menu->firstItem; item && k < menu->itemCount; item = item->next, ++k) {
    int32_t y = y0 + 144 * (k + 1);
    std::snprintf(line, sizeof line, "%c %s", item == gInspectorCurrentItem ? '>' : ' ', item->name ? item->name : "");
    print(line, 0x300, y);
    char value[128];
    inspectorItemValueText(item, value, sizeof value);
    // The label starts at 0x300 / 16 = 48 and the value at 0x15C0 / 16 = 348, which lines the
    // values up in a column.
    if (value[0]) print(value, 0x15C0, y);
  }
}

void inspectorDebugPass() {
  if (!(gShowSkeleton || gShowIKAxes || gShowLights || gShowShadows || gShowMountPoints)) return;
  const DEBUG_SCENE_HOOKS& scene = debugSceneHooks();
  if (gFrameCount < 2 || !scene.visibleCameraCount) return;
  int32_t cameras = scene.visibleCameraCount();
  for (int32_t c = 0; c < cameras; ++c) {
    CAMERA* camera = scene.visibleCamera ? scene.visibleCamera(c) : nullptr;
    if (!camera) continue;
    if (gShowSkeleton) debugDrawSceneSkeletons(camera, 0);
    if (gShowIKAxes) debugDrawSceneIKAxes(camera, 0);
    if (gShowMountPoints) debugDrawSceneMountPoints(camera, 0);
    if (gShowLights && scene.cameraLights) {
      DEBUG_LIGHT lights[64];
      int32_t n = scene.cameraLights(camera, lights, 64);
      // The count comes from the hook, so the second test keeps the loop inside the array even if
      // more lights are reported.
      for (int32_t k = 0; k < n && k < 64; ++k) debugDrawAxes(&lights[k].position, nullptr);
    }
    if (gShowShadows && scene.cameraShadowView) {
      xmathMatrix view, inverse;
      if (scene.cameraShadowView(camera, &view)) {
        // A view matrix takes the world into the view's space, so its inverse gives the view's
        // place in the world: elements 12 to 14 are its position and the matrix supplies the
        // directions of the axes.
        xmathInverseMatrix(&view, &inverse);
        xmathVector at{inverse.m[12], inverse.m[13], inverse.m[14]};
        debugDrawAxes(&at, &inverse);
      }
    }
  }
}
