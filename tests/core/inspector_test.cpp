// The debug inspector: the main tree, the value texts, the editing rules of each item type,
// navigation and closing, the body-part selector, the screen-effect choice, the sound tables,
// and the per-frame limit of the debug text list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/controlstate.h"
#include "ai/harek.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/world.h"
#include "core/inputxb.h"
#include "core/inspector.h"
#include "core/main.h"
#include "game/hooks.h"
#include "core/gamestate.h"
#include "game/game.h"
#include "game/mainloop.h"
#include "render/object.h"
#include "sound/snddrv.h"
#include "pc/pcrend.h"
#include "sound/sndsys.h"

namespace {

// One text handed to the debug-text hook, with its position. Entries sit in gTexts in the order
// they were drawn, so the tests can pick out a title, an item name or a value by index.
struct Text {
  std::string text;
  int32_t x, y;
};
std::vector<Text> gTexts;
// Copies the text into a std::string, so the entry stays valid even if the caller reuses its
// buffer for the next line.
void captureText(const char* text, int32_t x, int32_t y) { gTexts.push_back({text, x, y}); }
// A fixed height makes the bottom-aligned y positions computable in the tests.
int32_t screen448() { return 448; }

class Inspector : public ::testing::Test {
 protected:
  // The current hooks are read before they are replaced, since TearDown has to put them back. The
  // pad is cleared before the menus are built, so each test starts with nothing held and a fresh
  // tree.
  void SetUp() override {
    kept_ = inspectorDrawHooks();
    INSPECTOR_DRAW_HOOKS hooks{};
    hooks.debugText = captureText;
    hooks.screenHeight = screen448;
    inspectorSetDrawHooks(hooks);
    gTexts.clear();
    resetPad();
    inspectorBuildDebugMenus();
  }
  void TearDown() override {
    inspectorFreeAll();
    inspectorSetDrawHooks(kept_);
    gameInstallHooks();  // the sound tables as the program has them
    gInspectorOpen = 0;
    resetPad();
  }
  // Clears both this frame's state and the previous one. If only one were cleared, the difference
  // between them could read as a press or release left over from another test.
  static void resetPad() {
    for (int32_t& m : gPad.map) m = -1;
    gPad.held = gPad.previous = 0;
    gPad.dpadX = gPad.dpadY = gPad.prevDpadX = gPad.prevDpadY = 0;
  }
  // One pass: the d-pad and the held buttons of this frame, then the inspector's update.
  static void frame(int8_t x = 0, int8_t y = 0, uint64_t held = 0) {
    // The old state moves to the previous fields before the new state is written. Done the other
    // way round, both would be equal and no press would be seen. A button given in one call and
    // absent from the call before is a new press; given in two calls running, it is held.
    gPad.prevDpadX = gPad.dpadX;
    gPad.prevDpadY = gPad.dpadY;
    gPad.previous = gPad.held;
    gPad.dpadX = x;
    gPad.dpadY = y;
    gPad.held = held;
    // Each pass counts as a frame of its own, because the debug text list measures its limit
    // against this counter.
    ++gTotalFrameCount;
    inspectorUpdate();
  }
  // A press followed by a release. The empty second frame makes the next accept() a new press
  // rather than a held button, and it also gives the inspector one more update, which the
  // screen-effect choice needs before it takes hold.
  static void accept() {
    frame(0, 0, padBit(kPadMenuAccept));
    frame();
  }
  static void back() {
    frame(0, 0, padBit(kPadMenuBack));
    frame();
  }
  // Starts a new frame so that texts printed earlier do not use up this draw's share, and runs no
  // update, so drawing is tested without the pad being read again.
  static void draw() {
    gTexts.clear();
    ++gTotalFrameCount;
    inspectorDraw();
  }
  // Opens the inspector on a menu of its own holding one item, the current item.
  static INSPECTOR_ITEM* openOn(INSPECTOR_ITEM* item, INSPECTOR_MENU* menu) {
    // Sets the inspector's globals directly instead of navigating there. Nothing checks that the
    // item belongs to the menu, so the caller must pass a matching pair. The item is returned so
    // that adding and opening can be done in one expression.
    gInspectorOpen = 1;
    gInspectorCurrentMenu = menu;
    gInspectorCurrentItem = item;
    return item;
  }
  static std::string valueOf(const INSPECTOR_ITEM* item) {
    char text[128];
    inspectorItemValueText(item, text, sizeof text);
    return text;
  }
  // The draw hooks found by SetUp, held until TearDown puts them back.
  INSPECTOR_DRAW_HOOKS kept_{};
};

TEST_F(Inspector, MainTreeRootInOrderDrawnOnTheBottomOfTheScreen) {
  static const char* const kRoot[] = {"Debug Info",
                                      "Camera",
                                      "Cheats",
                                      "Steering in mid-air in running jump",
                                      "Extra chr/object collision radius",
                                      "Extra chr/character collision radius",
                                      "Disable Rail & Fixed Cameras",
                                      "Sun",
                                      "Clipping",
                                      "Gameplay Options",
                                      "Animation",
                                      "Shadows",
                                      "Lights",
                                      "Brightness",
                                      "Inverse Kinematics",
                                      "Screen Mode Browser",
                                      "Screen Effects",
                                      "Global Time Scale",
                                      "Use Frame Compensation",
                                      "Clip Renderer To Frustrum",
                                      "Particle Stats",
                                      "Music toggle",
                                      "Show stream status",
                                      "force music track",
                                      "force music track number",
                                      "MAX SFX volume tweak",
                                      "Renderer Switching",
                                      "Sound System",
                                      "Particle System",
                                      "PhysicsMesh",
                                      "Special Controls"};
  // The count is asserted before the walk, and the pointer must be null after it, so an extra,
  // lost or misplaced item fails as surely as a renamed one.
  const int n = int(sizeof kRoot / sizeof kRoot[0]);
  ASSERT_EQ(gInspectorRootMenu.itemCount, n);
  const INSPECTOR_ITEM* item = gInspectorRootMenu.firstItem;
  for (int k = 0; k < n; ++k, item = item->next) {
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->name, kRoot[k]);
  }
  EXPECT_EQ(item, nullptr);
  // An item's name and the title of the menu behind it can differ: the root item "Brightness"
  // leads to the menu titled "Global brightness". Items are looked up by name and menus by title,
  // and a null menu here reaches the root's items.
  EXPECT_STREQ(static_cast<INSPECTOR_MENU*>(inspectorFindItem(nullptr, "Brightness")->target)->title,
               "Global brightness");
  EXPECT_EQ(inspectorFindMenu("Global brightness")->parent, &gInspectorRootMenu);

  EXPECT_EQ(gInspectorOpen, 0u);
  draw();
  EXPECT_TRUE(gTexts.empty());  // closed: nothing drawn

  gInspectorOpen = 1;
  // Only the item is chosen. The title expected below shows that building the tree leaves the root
  // as the current menu.
  gInspectorCurrentItem = gInspectorRootMenu.firstItem;
  draw();
  // Positions are in sixteenths of a pixel and lines are 9 pixels apart, hence the steps of 144.
  // With 31 items the title is at (448 - 279 - 41) * 16 = 2048, the first item at 2192 and the
  // second at 2336, so a longer menu starts higher up.
  const int32_t y0 = (448 - 9 * n - 41) * 16;
  ASSERT_GE(gTexts.size(), 3u);
  EXPECT_EQ(gTexts[0].text, "---- MAIN DEBUG MENU ----");
  EXPECT_EQ(gTexts[0].x, 0x300);
  EXPECT_EQ(gTexts[0].y, y0);
  EXPECT_EQ(gTexts[1].text, "> Debug Info");
  EXPECT_EQ(gTexts[1].y, y0 + 144);
  // The value is drawn as a text of its own in a second column, straight after its item's name.
  // That is why the second item's name is at index 3 and not 2.
  EXPECT_EQ(gTexts[2].text, "->");
  EXPECT_EQ(gTexts[2].x, 0x15C0);
  EXPECT_EQ(gTexts[3].text, "  Camera");
  EXPECT_EQ(gTexts[3].y, y0 + 288);
}

TEST_F(Inspector, PagesOfBuiltModulesTakeOverTheirItems) {
  // The checks compare addresses, not values: an item is right only if it points at the module's
  // own variable, since a copy would show the same value but editing it would change nothing.
  INSPECTOR_MENU* renderer = inspectorFindMenu("Renderer Switching");
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(inspectorFindItem(renderer, "Display Stats")->target, &gDisplayStats);
  EXPECT_EQ(inspectorFindItem(renderer, "Wireframe")->target, &gWireframe);
  EXPECT_EQ(inspectorFindItem(renderer, "Shadows")->target, &gShadowsSwitch);
  INSPECTOR_MENU* sound = inspectorFindMenu("Sound System");
  ASSERT_EQ(sound, gInspectorSoundMenu);
  EXPECT_EQ(inspectorFindItem(sound, "Show Sound System Stats")->target, &gShowSoundStats);
  EXPECT_EQ(inspectorFindItem(sound, "Adjust Master Volume Gamma")->target, &gSndMasterGamma);
  EXPECT_EQ(inspectorFindItem(inspectorFindMenu("Particle System"), "Stats Screen")->target, &gShowParticleStats);
  EXPECT_EQ(inspectorFindItem(inspectorFindMenu("Shadows"), "Shadows Active")->target, &gShadowsSwitch);
  EXPECT_EQ(inspectorFindItem(inspectorFindMenu("Cheats"), "One Hit Kill")->target, &gCheatOneHitKill);
  EXPECT_EQ(inspectorFindItem(inspectorFindMenu("Ravvik Health"), "Health Heal Speed")->target, &gHealthHealSpeed);
  EXPECT_EQ(inspectorFindItem(nullptr, "MAX SFX volume tweak")->target, &gSndMaxSfxVolume);
  EXPECT_EQ(inspectorFindItem(inspectorFindMenu("Animation"), "Default Speed")->target, &gAnimDefaultSpeed);
  // The joint limits fill "Inverse Kinematics".
  INSPECTOR_MENU* ik = inspectorFindMenu("Inverse Kinematics");
  ASSERT_NE(ik, nullptr);
  EXPECT_STREQ(ik->firstItem->name, "Change DOF Ranges");
  EXPECT_NE(inspectorFindMenu("DOF Ranges"), nullptr);
  // Editing the item edits the module's own variable.
  uint32_t before = gDisplayStats;
  openOn(inspectorFindItem(renderer, "Display Stats"), renderer);
  accept();
  EXPECT_EQ(gDisplayStats, before ^ 1u);
  gDisplayStats = before;
}

TEST_F(Inspector, ValueTexts) {
  INSPECTOR_MENU* m = inspectorAddMenu(nullptr, "Formats", "Formats");
  uint32_t off = 0, on = 7, trigger0 = 0, trigger1 = 1;
  int32_t integer = -3;
  float radians = 3.0f, negative = -0.5f, degrees = 190.0f, colour = 12.5f, f = -1.25f, unit = 0.5f;
  uint8_t byte = 200;
  // The values are picked for their edges. 7 shows that a switch is ON for anything but zero. 3.0
  // radians is 171.887 degrees, shown as 171.89, and -0.5 is -28.65. 190 degrees is shown as 190 -
  // 360 = -170. The number of decimals depends on the type: two for angles, three for a unit
  // value, six for colours and floats.
  struct Case {
    const char* label;
    void* target;
    uint32_t type;
    const char* shown;
  } cases[] = {
      {"off", &off, INSPECTOR_SWITCH, "OFF"},
      {"on", &on, INSPECTOR_SWITCH, "ON"},
      {"int", &integer, INSPECTOR_INT, "-3"},
      {"radians", &radians, INSPECTOR_RADIANS, "171.89"},
      {"negative radians", &negative, INSPECTOR_RADIANS, "-28.65"},
      {"degrees past 180", &degrees, INSPECTOR_DEGREES, "-170.00"},
      {"colour", &colour, INSPECTOR_COLOUR, "12.500000"},
      {"float", &f, INSPECTOR_FLOAT_005, "-1.250000"},
      {"unit", &unit, INSPECTOR_UNIT, "0.500"},
      {"trigger off", &trigger0, INSPECTOR_TRIGGER, "-"},
      {"trigger on", &trigger1, INSPECTOR_TRIGGER, "SELECTED"},
      {"byte", &byte, INSPECTOR_BYTE, "200"},
      {"read-only int", &integer, INSPECTOR_INT | INSPECTOR_READ_ONLY, "-3"},
      {"action", nullptr, INSPECTOR_ACTION, ""},
      {"body part without a record", &on, INSPECTOR_BODY_PART, ""},
  };
  for (const Case& c : cases) {
    INSPECTOR_ITEM* item = inspectorAddItemNoHelp(m, c.label, c.target, c.type);
    EXPECT_EQ(valueOf(item), c.shown) << c.label;
  }
  // Adding a menu with a null parent also put an item for it in the root, and an item that leads
  // to a menu shows an arrow as its value.
  EXPECT_EQ(valueOf(inspectorFindItem(nullptr, "Formats")), "->");
  EXPECT_EQ(m->itemCount, int32_t(sizeof cases / sizeof cases[0]));
}

// Leaves one entry in gTexts per call, so the list's size is the number of times the action ran.
void countCall() { ++gTexts.emplace_back(Text{"called", 0, 0}).x; }

TEST_F(Inspector, EditingRulesOfEachType) {
  INSPECTOR_MENU* m = inspectorAddMenu(nullptr, "Edit", "Edit");
  // One piece of storage whose address can serve as the target of an item of any type in the
  // table, so a single loop covers integers, floats and bytes.
  union Cell {
    uint32_t u;
    int32_t i;
    float f;
    uint8_t b;
  };
  struct Case {
    const char* label;
    uint32_t type;
    Cell start;
    int8_t x;      // d-pad x held for `frames` frames
    int frames;
    bool press;    // then a press of accept
    Cell expected;
  };
  // These helpers zero the whole cell before setting one member, so a byte case has known upper
  // bytes as well.
  auto U = [](uint32_t v) { Cell c{}; c.u = v; return c; };
  auto I = [](int32_t v) { Cell c{}; c.i = v; return c; };
  auto F = [](float v) { Cell c{}; c.f = v; return c; };
  auto B = [](uint8_t v) { Cell c{}; c.b = v; return c; };
  // Several rows differ in one thing only. An int held right for 3 frames climbs to 3, but with
  // INSPECTOR_ON_PRESS it stops at 1. A switch starting at 3 becomes 2, so only its lowest bit
  // flips. Colour and unit values stop at their ends, while a byte wraps from 255 to 0. Accept
  // zeroes ints, colours and the fine floats but leaves bytes and the coarse float alone.
  const Case cases[] = {
      {"switch toggles", INSPECTOR_SWITCH, U(0), 0, 0, true, U(1)},
      {"switch xor 1", INSPECTOR_SWITCH, U(3), 0, 0, true, U(2)},
      {"switch ignores steps", INSPECTOR_SWITCH, U(0), 1, 5, false, U(0)},
      {"int climbs every frame", INSPECTOR_INT, I(0), 1, 3, false, I(3)},
      {"int on press moves once", INSPECTOR_INT | INSPECTOR_ON_PRESS, I(0), 1, 3, false, I(1)},
      {"int falls", INSPECTOR_INT, I(0), -1, 2, false, I(-2)},
      {"int accept zeroes", INSPECTOR_INT, I(42), 0, 0, true, I(0)},
      {"read-only stays", INSPECTOR_INT | INSPECTOR_READ_ONLY, I(5), 1, 3, true, I(5)},
      {"colour clamps at 255", INSPECTOR_COLOUR, F(254.0f), 1, 3, false, F(255.0f)},
      {"colour clamps at 0", INSPECTOR_COLOUR, F(0.5f), -1, 2, false, F(0.0f)},
      {"colour accept zeroes", INSPECTOR_COLOUR, F(100.0f), 0, 0, true, F(0.0f)},
      {"float 1.0", INSPECTOR_FLOAT_1, F(1.0f), 1, 2, false, F(3.0f)},
      {"float 0.05", INSPECTOR_FLOAT_005, F(1.0f), 1, 1, false, F(1.05f)},
      {"float 0.005", INSPECTOR_FLOAT_0005, F(1.0f), -1, 1, false, F(0.995f)},
      {"float 0.0001", INSPECTOR_FLOAT_00001, F(0.0f), 1, 1, false, F(0.0001f)},
      {"float accept zeroes", INSPECTOR_FLOAT_0005, F(7.0f), 0, 0, true, F(0.0f)},
      {"unit clamps at 1", INSPECTOR_UNIT, F(0.998f), 1, 2, false, F(1.0f)},
      {"unit clamps at 0", INSPECTOR_UNIT, F(0.002f), -1, 2, false, F(0.0f)},
      {"trigger sets 1", INSPECTOR_TRIGGER, U(0), 0, 0, true, U(1)},
      {"byte wraps up", INSPECTOR_BYTE, B(255), 1, 1, false, B(0)},
      {"byte wraps down", INSPECTOR_BYTE, B(0), -1, 1, false, B(255)},
      {"byte accept does nothing", INSPECTOR_BYTE, B(9), 0, 0, true, B(9)},
      {"coarse float steps 1000", INSPECTOR_FLOAT_1000, F(0.0f), 1, 2, false, F(2000.0f)},
      {"coarse float accept does nothing", INSPECTOR_FLOAT_1000, F(5.0f), 0, 0, true, F(5.0f)},
  };
  for (const Case& c : cases) {
    Cell cell = c.start;
    INSPECTOR_ITEM* item = openOn(inspectorAddItemNoHelp(m, c.label, &cell, c.type), m);
    // A neutral frame before the steps makes the first d-pad frame a new press, even when the
    // previous case ended on a direction. The one after them releases the d-pad before accept is
    // tried.
    frame();
    for (int k = 0; k < c.frames; ++k) frame(c.x, 0);
    frame();
    if (c.press) accept();
    // Picks the union member to compare. The mask strips flags such as INSPECTOR_ON_PRESS from the
    // type first. The test counts on the order of the type constants: from INSPECTOR_RADIANS
    // upwards the types used here hold floats, except the byte and the trigger. A new type has to
    // fit that order or be added to the exceptions.
    if ((c.type & INSPECTOR_TYPE_MASK) >= INSPECTOR_RADIANS && (c.type & INSPECTOR_TYPE_MASK) != INSPECTOR_BYTE &&
        (c.type & INSPECTOR_TYPE_MASK) != INSPECTOR_TRIGGER)
      EXPECT_FLOAT_EQ(cell.f, c.expected.f) << c.label;
    else if ((c.type & INSPECTOR_TYPE_MASK) == INSPECTOR_BYTE)
      EXPECT_EQ(cell.b, c.expected.b) << c.label;
    else
      EXPECT_EQ(cell.u, c.expected.u) << c.label;
    // Neither left and right nor accept may move the selection away from the item being edited.
    EXPECT_EQ(gInspectorCurrentItem, item) << c.label;
  }
  // An action runs on accept; one without a function is harmless.
  gTexts.clear();
  // An action item keeps the function's address in the field that other types use for their
  // variable, so the type alone decides whether accept calls it or writes through it.
  openOn(inspectorAddItemNoHelp(m, "action", reinterpret_cast<void*>(&countCall), INSPECTOR_ACTION), m);
  accept();
  EXPECT_EQ(gTexts.size(), 1u);
  openOn(inspectorAddItemNoHelp(m, "no action", nullptr, INSPECTOR_ACTION), m);
  accept();
  EXPECT_EQ(gTexts.size(), 1u);
}

TEST_F(Inspector, AnglesWrapPast180Degrees) {
  INSPECTOR_MENU* m = inspectorAddMenu(nullptr, "Angles", "Angles");
  // 179 degrees in radians. Each press adds one degree, so two presses give 181, which wraps to
  // 181 - 360 = -179. The stored value has to turn negative too, not just the text.
  float radians = 179.0f * 0.017453292f;
  INSPECTOR_ITEM* item = openOn(inspectorAddItemNoHelp(m, "radians", &radians, INSPECTOR_RADIANS | INSPECTOR_ON_PRESS), m);
  for (int k = 0; k < 2; ++k) {
    frame(1, 0);
    frame();
  }
  EXPECT_EQ(valueOf(item), "-179.00");
  EXPECT_LT(radians, 0.0f);
  accept();
  EXPECT_EQ(valueOf(item), "0.00");

  // Without INSPECTOR_ON_PRESS one frame is one step: 179.5 + 1 = 180.5 wraps to -179.5, and the
  // step back gives -180.5, which wraps to 179.5. The second tolerance is wider because rounding
  // from both steps adds up.
  float degrees = 179.5f;
  item = openOn(inspectorAddItemNoHelp(m, "degrees", &degrees, INSPECTOR_DEGREES), m);
  frame(1, 0);
  EXPECT_NEAR(degrees, -179.5f, 1e-3f);
  EXPECT_EQ(valueOf(item), "-179.50");
  frame(-1, 0);
  EXPECT_NEAR(degrees, 179.5f, 2e-3f);
}

TEST_F(Inspector, NavigationWrapsEntersAndCloses) {
  gPad.map[kPadMenuAccept] = 4;
  gPad.map[kPadMenuBack] = 5;
  gPad.map[kPadBack] = 5;  // a game button sharing the back button's input
  gInspectorOpen = 1;
  gInspectorCurrentMenu = &gInspectorRootMenu;
  gInspectorCurrentItem = gInspectorRootMenu.firstItem;
  // Positive y is up. A move happens once per press, so every further move in this test needs a
  // neutral frame before it.
  frame(0, 1);  // up at the first item: the last
  EXPECT_EQ(gInspectorCurrentItem, gInspectorRootMenu.lastItem);
  frame(0, 1);  // still held: no move
  EXPECT_EQ(gInspectorCurrentItem, gInspectorRootMenu.lastItem);
  frame();
  frame(0, -1);  // down at the last: the first
  EXPECT_EQ(gInspectorCurrentItem, gInspectorRootMenu.firstItem);
  frame();
  frame(0, -1);
  EXPECT_STREQ(gInspectorCurrentItem->name, "Camera");
  frame();

  // Enter "Cheats", back to the root's first item, back again closes.
  frame(0, -1);
  // The test walks by position, so this stops it early if the root's order changes, before accept
  // could enter some other item.
  ASSERT_STREQ(gInspectorCurrentItem->name, "Cheats");
  frame();
  accept();
  EXPECT_STREQ(gInspectorCurrentMenu->title, "Cheats");
  EXPECT_STREQ(gInspectorCurrentItem->name, "Ravvik Invisible");
  back();
  EXPECT_EQ(gInspectorCurrentMenu, &gInspectorRootMenu);
  EXPECT_EQ(gInspectorCurrentItem, gInspectorRootMenu.firstItem);
  EXPECT_EQ(gInspectorOpen, 1u);
  // Both bits are set because the two buttons share input 5, so a real press would raise them
  // together. After closing, the bit must be in held and in previous: held without previous would
  // look like a new press to the game.
  frame(0, 0, padBit(kPadMenuBack) | padBit(kPadBack));
  EXPECT_EQ(gInspectorOpen, 0u);
  // The press is latched: the game button on the same input does not read as a new press.
  EXPECT_NE(gPad.held & padBit(kPadBack), 0u);
  EXPECT_NE(gPad.previous & padBit(kPadBack), 0u);
  // Closed, the d-pad moves nothing.
  INSPECTOR_ITEM* kept = gInspectorCurrentItem;
  frame(0, -1);
  EXPECT_EQ(gInspectorCurrentItem, kept);
}

TEST_F(Inspector, EmptyMenuShowsItsTitleAndBackStillWorks) {
  // The second name is the item's label in the parent and the third is the title drawn on the
  // page, so "Nothing here" is what must appear.
  INSPECTOR_MENU* empty = inspectorAddMenu(nullptr, "Empty", "Nothing here");
  gInspectorOpen = 1;
  gInspectorCurrentMenu = empty;
  gInspectorCurrentItem = nullptr;
  // Right, up and accept at once, with no current item. Each of them would normally act on the
  // item, so this checks that a null one is tolerated.
  frame(1, 1, padBit(kPadMenuAccept));
  frame();
  draw();
  ASSERT_EQ(gTexts.size(), 1u);
  EXPECT_EQ(gTexts[0].text, "---- Nothing here ----");
  // The same formula as for the main menu with no items: (448 - 0 - 41) * 16 = 6512.
  EXPECT_EQ(gTexts[0].y, (448 - 41) * 16);
  back();
  EXPECT_EQ(gInspectorCurrentMenu, &gInspectorRootMenu);
}

TEST_F(Inspector, HelpTextBreaksAtLineFeedsAndWidth) {
  INSPECTOR_MENU* m = inspectorAddMenu(nullptr, "Help", "Help");
  int32_t v = 0;
  // The part after the line feed is 52 digits followed by TAIL, with no space to break at. The
  // line is cut after 52 characters and the rest moves to the next one. The line feed itself is
  // not drawn.
  const char* help = "first line\n0123456789012345678901234567890123456789012345678901TAIL";
  openOn(inspectorAddItem(m, "item", &v, INSPECTOR_INT, help), m);
  draw();
  ASSERT_GE(gTexts.size(), 4u);
  EXPECT_EQ(gTexts[0].text, "first line");
  EXPECT_EQ(gTexts[1].text, "0123456789012345678901234567890123456789012345678901");
  EXPECT_EQ(gTexts[2].text, "TAIL");
  EXPECT_EQ(gTexts[1].y - gTexts[0].y, 144);
  // Help lines are drawn before the title and lie above it, so they come first in gTexts.
  EXPECT_EQ(gTexts[3].text, "---- Help ----");
  EXPECT_LT(gTexts[2].y, gTexts[3].y);
}

// Knows one record only: value 2 without the flag. The outputs are written on success alone, so a
// caller may not read them after a false return.
bool fakeBodyPart(uint32_t value, uint32_t flag, const char** name, uint32_t* other) {
  if (flag || value != 2) return false;
  *name = "LEFT ARM";
  *other = 4;
  return true;
}

TEST_F(Inspector, BodyPartSelectorSteps) {
  INSPECTOR_MENU* m = inspectorAddMenu(nullptr, "Body", "Body");
  // The value is a single bit that moves left by doubling and right by halving. Without the flag
  // it stays between 1 and 0x10: doubling 0x10 gives 0x20, which is cut back, and halving 1 gives
  // 0, which becomes 1. The 0x80 row has no step at all, so the limit applies on any update. With
  // the flag the limit is 0x40000000, so 0x10 can go on to 0x20.
  struct Case {
    uint32_t flag;
    uint32_t start;
    int8_t x;
    uint32_t expected;
  } cases[] = {
      {0, 0x10, -1, 0x10},              // doubled past the limit: the limit
      {0, 1, 1, 1},                     // halved to 0: 1
      {0, 4, 1, 2},                     // right halves
      {0, 4, -1, 8},                    // left doubles
      {0, 0x80, 0, 0x10},               // above the limit: the limit
      {1, 0x20000000, -1, 0x40000000},  // the wide set's limit
      {1, 0x40000000, -1, 0x40000000},
      {1, 0x10, -1, 0x20},
  };
  for (const Case& c : cases) {
    uint32_t v = c.start;
    INSPECTOR_ITEM* item = inspectorAddFlaggedItem(m, "part", &v, c.flag, nullptr);
    // The caller gives no type: the add function chooses the body-part type, makes it step once
    // per press, and records a non-zero flag in the type bits.
    EXPECT_EQ(item->type & INSPECTOR_TYPE_MASK, INSPECTOR_BODY_PART);
    EXPECT_NE(item->type & INSPECTOR_ON_PRESS, 0u);
    EXPECT_EQ((item->type & INSPECTOR_ITEM_FLAG) != 0, c.flag != 0);
    openOn(item, m);
    frame();
    frame(c.x, 0);
    frame(c.x, 0);  // held: steps once per press
    EXPECT_EQ(v, c.expected) << c.start << " " << int(c.x);
  }
  inspectorSetBodyPartLookup(fakeBodyPart);
  uint32_t v = 2;
  INSPECTOR_ITEM* item = openOn(inspectorAddFlaggedItem(m, "part", &v, 0, nullptr), m);
  EXPECT_EQ(valueOf(item), "LEFT ARM");
  // Accept replaces the value with the other id from its record, here 2 with 4. The lookup has no
  // record for 4, so the text turns empty and a second accept has nothing to switch to.
  accept();
  EXPECT_EQ(v, 4u);  // the other side's bone id
  EXPECT_EQ(valueOf(item), "");
  accept();          // no record: kept
  EXPECT_EQ(v, 4u);
  // Removes the test's lookup so that later tests do not find its record.
  inspectorSetBodyPartLookup(nullptr);
}

TEST_F(Inspector, ScreenEffectsAreOneChoiceOfSeven) {
  INSPECTOR_MENU* m = inspectorFindMenu("Screen Effects");
  ASSERT_NE(m, nullptr);
  gScreenEffectOverride = 0;
  // Both arrays start out agreeing that entry 0, "None", is chosen. The index of the entry that is
  // set is also the number the override takes.
  for (int k = 0; k < 7; ++k) gScreenEffectSwitch[k] = gScreenEffectLatch[k] = k == 0;
  openOn(inspectorFindItem(m, "Dazed"), m);
  frame(0, 0, padBit(kPadMenuAccept));
  EXPECT_EQ(gScreenEffectOverride, 0);  // taken at the next update
  frame();
  EXPECT_EQ(gScreenEffectOverride, 1);
  EXPECT_EQ(gScreenEffectSwitch[0], 0u);
  EXPECT_EQ(valueOf(inspectorFindItem(m, "None")), "-");
  EXPECT_EQ(valueOf(inspectorFindItem(m, "Dazed")), "SELECTED");
  accept();  // the chosen one again: nothing changes
  frame();
  EXPECT_EQ(gScreenEffectOverride, 1);
  EXPECT_EQ(gScreenEffectSwitch[1], 1u);
  openOn(inspectorFindItem(m, "None"), m);
  accept();
  // The choice is checked after one more idle update, so it must also hold once the button is
  // released.
  frame();
  EXPECT_EQ(gScreenEffectOverride, 0);
  EXPECT_EQ(gScreenEffectSwitch[1], 0u);
  // The choice runs whether the menu is open or not.
  gInspectorOpen = 0;
  // Sets the switch directly, as no menu is open to press accept in. Only the update is left to
  // turn it into the override.
  gScreenEffectSwitch[6] = 1;
  frame();
  EXPECT_EQ(gScreenEffectOverride, 6);
  gScreenEffectOverride = 0;
  for (int k = 0; k < 7; ++k) gScreenEffectSwitch[k] = gScreenEffectLatch[k] = k == 0;
}

const char* const kGroups[] = {"FIRST", "SECOND"};
// Three scripts in the first group and one in the second, so a script index that is valid in one
// group can be out of range in the other.
const int32_t kScripts[] = {3, 1};
std::vector<std::string> gPlayed;
const char* fakeGroup(int32_t g) { return g >= 0 && g < 2 ? kGroups[g] : nullptr; }
// Null marks the end of a table, since these hooks offer no count. The group is checked before it
// indexes kScripts. The name lives in one static buffer that the next call overwrites, so callers
// have to copy it.
const char* fakeScript(int32_t g, int32_t s) {
  static char name[16];
  if (g < 0 || g >= 2 || s < 0 || s >= kScripts[g]) return nullptr;
  std::snprintf(name, sizeof name, "S%d_%d", int(g), int(s));
  return name;
}
void fakePlay(uint32_t* emitter, int32_t g, int32_t s) {
  *emitter = 77;
  gPlayed.push_back(fakeScript(g, s) ? fakeScript(g, s) : "none");
}

TEST_F(Inspector, SoundTablesStopAtTheirEndsAndPlayTheChosenScript) {
  inspectorSetSoundHooks(INSPECTOR_SOUND_HOOKS{fakeGroup, fakeScript, fakePlay});
  gPlayed.clear();
  gInspectorSoundGroup = gInspectorSoundScript = 0;
  INSPECTOR_MENU* m = gInspectorSoundMenu;
  INSPECTOR_ITEM* local = inspectorFindItem(m, "Local Table");
  INSPECTOR_ITEM* master = inspectorFindItem(m, "Master Table");
  openOn(local, m);
  // Four presses from script 0 go to 1 and then 2. The last two must change nothing, as the first
  // group has no script 3.
  for (int k = 0; k < 4; ++k) {
    frame(1, 0);
    frame();
  }
  EXPECT_EQ(gInspectorSoundScript, 2);  // the group's last script
  EXPECT_EQ(valueOf(local), "S0_2");
  frame(0, 0, padBit(16));
  ASSERT_EQ(gPlayed.size(), 1u);
  EXPECT_EQ(gPlayed[0], "S0_2");
  // The play hook received the address of the inspector's own emitter variable and wrote 77
  // through it.
  EXPECT_EQ(gInspectorEmitter, 77u);

  openOn(master, m);
  for (int k = 0; k < 3; ++k) {
    frame(1, 0);
    frame();
  }
  EXPECT_EQ(gInspectorSoundGroup, 1);  // not past the last group
  EXPECT_EQ(valueOf(master), "SECOND");
  // The script index was 2 in the first group, which has no meaning in the second with its single
  // script, so changing group has to reset it.
  EXPECT_EQ(gInspectorSoundScript, 0);  // a new group starts at its first script
  // Two separate presses to the left from group 1. The first reaches 0 and the second would give
  // -1 without the stop at the lower end.
  frame(-1, 0);
  frame(-1, 0);
  frame();
  frame(-1, 0);
  EXPECT_EQ(gInspectorSoundGroup, 0);
  // Outside the sound menu the test button plays nothing.
  gInspectorCurrentMenu = &gInspectorRootMenu;
  gInspectorCurrentItem = gInspectorRootMenu.firstItem;
  // The frame before this had no button held, so this is a new press and the silence comes from
  // the current menu, not from a missed press.
  frame(0, 0, padBit(16));
  EXPECT_EQ(gPlayed.size(), 1u);
  gInspectorSoundGroup = gInspectorSoundScript = 0;
  gInspectorEmitter = 0;
}

TEST_F(Inspector, DebugTextListTakesAHundredTextsAFrame) {
  ++gTotalFrameCount;
  // The y position is the loop index, so the last text kept shows which ones were dropped: the
  // first ones stay and the later ones are refused.
  for (int k = 0; k < 150; ++k) inspectorPrint("x", 0, k);
  EXPECT_EQ(gTexts.size(), size_t(kInspectorTextsPerFrame));
  EXPECT_EQ(gTexts.back().y, kInspectorTextsPerFrame - 1);
  ++gTotalFrameCount;
  gTexts.clear();
  // All 30 arrive only because the new frame started the count again.
  for (int k = 0; k < 30; ++k) inspectorPrint("y", 0, k);
  EXPECT_EQ(gTexts.size(), 30u);
  // The open menu and the performance display together: the list still holds.
  gTexts.clear();
  gShowPerformance = 1;
  gInspectorOpen = 1;
  gInspectorCurrentMenu = &gInspectorRootMenu;
  gInspectorCurrentItem = gInspectorRootMenu.firstItem;
  ++gTotalFrameCount;
  inspectorDraw();
  profileDrawDisplay();
  gShowPerformance = 0;
  // The menu and the performance display draw in the same frame, so an exact match means they
  // share one limit instead of having one each.
  EXPECT_EQ(gTexts.size(), size_t(kInspectorTextsPerFrame));
}

// The items of the landed modules edit the variables those modules read: each shows the
// module's value, and flipping it through the menu (accept for a switch, the d-pad for a number)
// changes the module's own variable.
TEST_F(Inspector, ItemsOfTheModulesEditTheirVariables) {
  // SetUp has already built a tree, but the registrars act during building, so they are installed
  // first and the tree is then freed and built again. The capture hooks go in last so that the
  // texts still land in gTexts.
  gameInstallHooks();  // the modules' registrars
  inspectorFreeAll();
  inspectorBuildDebugMenus();
  INSPECTOR_DRAW_HOOKS hooks{};
  hooks.debugText = captureText;
  hooks.screenHeight = screen448;
  inspectorSetDrawHooks(hooks);
  // Decides how an item is changed. The d-pad does not move a switch, and accept would set a
  // number to zero, which is no change if it was zero already.
  enum Kind { kSwitch, kNumber };
  struct Case {
    const char* menu;  // null: the root
    const char* item;
    void* variable;
    Kind kind;
  };
  const Case cases[] = {
      {"Animation", "Camera Animation Number", &gCameraAnimNumber, kNumber},
      {"Lights", "Realtime Lighting", &gLightRealtime, kSwitch},
      {"Lights", "Convert dim lights to ambient", &gLightDimToAmbient, kSwitch},
      {"Renderer Switching", "Animated lights", &gLightAnimated, kSwitch},
      {"Screen Effects", "TRC Visible Screen area", &gTrcVisibleScreenArea, kNumber},
      {nullptr, "Steering in mid-air in running jump", &gMidAirSteering, kSwitch},
      {"Gameplay Options", "Smooth Motion MaxVel", &gSmoothMotionMaxVel, kNumber},
      {"Gameplay Options", "Smooth Motion Accel", &gSmoothMotionAccel, kNumber},
      {"Gameplay Options", "Smooth Motion Decel", &gSmoothMotionDecel, kNumber},
      {"Gameplay Options", "Run Speed Threshold", &gRunSpeedThreshold, kNumber},
      {"Fighting Options", "Speed (Motion)", &gSpeedFactors[0], kNumber},
      {"Fighting Options", "Speed (Punch)", &gSpeedFactors[1], kNumber},
      {"Fighting Options", "Speed (Other)", &gSpeedFactors[5], kNumber},
      {"Fighting Options", "Number of Lock Buttons", &gLockButtonCount, kNumber},
      {"Fighting Options", " ..lock is a toggle", &gLockIsToggle, kSwitch},
      {"Fighting Options", "Force Ravvik to Fight", &gForceFight, kSwitch},
      {"Fighting Options", "Always AutoLock Closest", &gAlwaysAutoLockClosest, kSwitch},
      {"Fighting Options", "Lock initiate max distance", &gLockInitiateDistance, kNumber},
      {"Fighting Options", "Lock cancel distance", &gLockCancelDistance, kNumber},
      {"Fighting Options", "Lock initiate max Y distance", &gLockInitiateHeight, kNumber},
      {"Fighting Options", "Lock cancel min distance", &gLockCancelHeight, kNumber},
      {"Fighting Options", "Safe Strikes Always on", &gSafeStrikesAlways, kSwitch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    INSPECTOR_MENU* menu = c.menu ? inspectorFindMenu(c.menu) : &gInspectorRootMenu;
    ASSERT_NE(menu, nullptr);
    INSPECTOR_ITEM* item = inspectorFindItem(menu, c.item);
    ASSERT_NE(item, nullptr);
    uint8_t before[4];
    // Compares and restores raw bytes, so integers and floats need no separate handling. Every
    // variable in the table must therefore be four bytes wide.
    std::memcpy(before, c.variable, 4);
    if (c.kind == kSwitch) {
      uint32_t on = 0;
      std::memcpy(&on, c.variable, 4);
      EXPECT_EQ(valueOf(item), on ? "ON" : "OFF");  // the module's value is shown
    }
    openOn(item, menu);
    if (c.kind == kSwitch) {
      accept();
    } else {
      // One step to the right has to change the number, so each variable must start below any
      // upper limit its item has.
      frame(1, 0);
      frame();
    }
    EXPECT_NE(std::memcmp(before, c.variable, 4), 0) << "the module's variable changed";
    // Written back within the loop because these globals belong to the modules and would carry the
    // change into later tests.
    std::memcpy(c.variable, before, 4);
    gInspectorOpen = 0;
  }
}

}  // namespace
