// Profile slots: the two tables and timing under a slot.
#include "core/profile.h"

#include <cstring>

#include "core/platform/vyx/plat.h"

namespace {
// Fills two static tables of named timing records and adds processor cycles to them. A timed
// section subtracts the counter on entry and adds it on exit, so a slot's cycles are meaningful
// once each begin has met its end. Resetting clears the measurements but not the name, colour,
// graph switch or nesting depth, and should happen with no section open on the table. Names are
// found by comparing them without their blank padding. The name parameter takes an array of
// exactly 20, so a literal with other than 19 characters and its terminator does not compile.
constexpr PROFILE_SLOT slot(const char (&name)[20], uint32_t colour) {
  PROFILE_SLOT s{};
  for (int i = 0; i < 20; ++i) s.name[i] = name[i];
  s.colour = colour;
  return s;
}
}  // namespace

// Names are padded with blanks to 19 characters.
PROFILE_SLOT gProfileSlots[] = {
    slot("Total CPU          ", 0xFFFFFF),
    slot("Update CD Audio    ", 0x00FF00),
    slot("Audio System       ", 0xFF0000),
    slot("Total VU1          ", 0xFF00FF),
    slot("VU DMA Idle        ", 0x29F745),
    slot("GS DMA Idle        ", 0x937549),
    slot("World update       ", 0x0000FF),
    slot("Matrix update      ", 0x00FF00),
    slot("Render             ", 0xFF0000),
    slot("Shadow proces      ", 0x000000),
    slot("Light select       ", 0x0FF00F),
    slot("Shadow select      ", 0xF00FF0),
    slot("Vram alloc         ", 0xFFFF00),
    slot("Level update       ", 0x00FFFF),
    slot("IK                 ", 0xFFFFFF),
    slot("Char collide       ", 0xFFFFFF),
    slot("All Camera         ", 0xFFFFFF),
    slot("Cam Input          ", 0xDDDDDD),
    slot("Cam TrgPos         ", 0xBBBBBB),
    slot("Cam RoutAStar      ", 0x999999),
    slot("Cam Posn           ", 0x777777),
    slot("Cam Misc1          ", 0x555555),
    slot("Cam Misc2          ", 0x333333),
    slot("Particles          ", 0xFFFFFF),
    slot("Bullet impacts     ", 0xFFFFFF),
    slot("Camera Router      ", 0x00FF00),
    slot("Camera R. Prep     ", 0x0000FF),
    slot("Misc               ", 0x123456),
    slot("Glass              ", 0x187659),
    slot("P Render           ", 0xFEDCBA),
    slot("P Total Execute    ", 0xABCDEF),
    slot("->Create           ", 0xABCDEF),
    slot("->->Generate       ", 0xABCDEF),
    slot("->->InitParticl    ", 0xABCDEF),
    slot("->Maintain         ", 0xABCDEF),
    slot("->->Action         ", 0xABCDEF),
    slot("->->FnCurve\t       ", 0xABCDEF),
    slot("P Alloc/Travers    ", 0xABCDEF),
    slot("SNOW add&update    ", 0x935669),
    slot("SNOW Render        ", 0xFE86ED),
    slot("Animate Lights     ", 0x732947),
};

// A name that uses all 19 characters, such as "PFind: Static Check", has no padding and still
// keeps its terminator in the last byte.
PROFILE_SLOT gProfileSlots2[] = {
    slot("Malloc and Free    ", 0x0000FF),
    slot("Path Finding       ", 0x00FF00),
    slot("Footprints         ", 0xFF0000),
    slot("Portal Rendering   ", 0x333333),
    slot("PFind: Init cells  ", 0x0000FF),
    slot("PFind: Gen cells   ", 0x00FF00),
    slot("PFind: Pt Reduction", 0xFF0000),
    slot("PFind: Obsticals   ", 0xFF00FF),
    slot("PFind: Wall Push   ", 0xFFFF00),
    slot("PFind: Static Check", 0x00FFFF),
    slot("LOS: Target Vis    ", 0x008000),
    slot("LOS: Ray Env       ", 0x800000),
    slot("LOS: Nearest Obj   ", 0xAA00AA),
    slot("LOS: Closest Tar   ", 0x00AAAA),
    slot("Update lobj Coll   ", 0xAAAA00),
    slot("Update level Objs  ", 0x224466),
    slot("LOBJ Process Objs  ", 0x664422),
    slot("LOBJ Weapons       ", 0x00FF00),
    slot("LOBJ Navi Move     ", 0xEE33EE),
    slot("Wall Hugging       ", 0x3388BB),
    slot("Update Lobj Vis    ", 0xFF0000),
    slot("LOBJ: Doors        ", 0x00FF00),
    slot("HUD                ", 0xA030A0),
    slot("MISC               ", 0x30A030),
    slot("NAVI CELL SEARCH   ", 0xEEEE30),
    slot("GOBJ Process       ", 0x30EEEE),
};

// A row added to or taken from a table needs the matching count in the header changed too, or the
// build stops here.
static_assert(sizeof gProfileSlots / sizeof gProfileSlots[0] == PROFILE_SLOT_COUNT);
static_assert(sizeof gProfileSlots2 / sizeof gProfileSlots2[0] == PROFILE_SLOT2_COUNT);

void profileSlotBegin(PROFILE_SLOT* slot) {
  if (!slot) return;
  // The arithmetic is modulo 2^32, so the negative value in between does no harm: 100 cycles,
  // entered at 1000 and left at 1250, become 350. Nested entries add up: entered at 1000 and 1100,
  // left at 1200 and 1300, the slot gains 400, with the inner 100 counted twice.
  slot->cycles -= plat_read_cycle_counter();
  ++slot->depth;
}

void profileSlotEnd(PROFILE_SLOT* slot) {
  // Null is ignored here as in profileSlotBegin, so a failed profileFindSlot can be passed to both
  // and the pair stays balanced.
  if (!slot) return;
  slot->cycles += plat_read_cycle_counter();
  --slot->depth;
}

void profileResetSlots(PROFILE_SLOT* table, int32_t count) {
  if (!table) return;
  for (int32_t i = 0; i < count; ++i) {
    PROFILE_SLOT& s = table[i];
    s.cycles = 0;
    s.value = 0;
    s.maximum = 0;
    s.cleared[0] = s.cleared[1] = 0;
    s.average = 0;
  }
}

namespace {
// The given name must match the start of the slot's name, and just blanks may follow. "IK" finds
// the padded "IK" slot, while "Cam" fails on "Cam Input" at the I. Case counts, which keeps "Misc"
// and "MISC" apart. A name of 20 characters or more cannot match.
bool sameName(const PROFILE_SLOT& s, const char* name) {
  size_t n = std::strlen(name);
  if (n >= sizeof s.name || std::strncmp(s.name, name, n) != 0) return false;
  for (size_t i = n; i < sizeof s.name && s.name[i]; ++i)
    if (s.name[i] != ' ') return false;
  return true;
}
}  // namespace

// Searches the first table and then the second, up to 67 comparisons. The slots are static, so a
// caller can look one up once and keep the pointer.
PROFILE_SLOT* profileFindSlot(const char* name) {
  if (!name) return nullptr;
  for (PROFILE_SLOT& s : gProfileSlots)
    if (sameName(s, name)) return &s;
  for (PROFILE_SLOT& s : gProfileSlots2)
    if (sameName(s, name)) return &s;
  return nullptr;
}
