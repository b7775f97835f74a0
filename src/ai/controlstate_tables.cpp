// The control-state tables compiled into the program: the callback table, the footstep and
// landing-dust tables, the definitions by character type with their run-time overlay, and the
// checker every table passes.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>

#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/unistate.h"
#include "ai/harek.h"
#include "ai/Stateai.h"
#include "ai/soldierFight.h"
#include "ai/strikes.h"
#include "level/securitystates.h"
#include "level/vehicle.h"
#include "bosses/miscboss.h"
#include "bosses/rat.h"
#include "bosses/vorsaad.h"
#include "bosses/drulmak.h"
#include "bosses/kelvamorr.h"
#include "bosses/tolvoleader.h"
#include "bosses/freak.h"
#include "bosses/ladyvessalinth.h"
#include "bosses/brontavex.h"
#include "bosses/void_arena.h"
#include "bosses/VoidDroid.h"
#include "bosses/heli.h"
#include "bosses/gunship.h"
#include "bosses/troopcoop.h"
#include "ai/soldierFightBody.h"
#include "level/missionstates.h"

// Entry 0 is "none", then the universal states' callbacks in the order of their index names.
// The character Parts add theirs here as they land.
#define CS_TABLE_ENTRY(kind, fn) cs##kind##Callback(#fn, fn),
// Maps small integers to constant data: callback indexes, surface ids and character types each
// select a row in an array. States, transitions and definitions hold a callback's index rather
// than its pointer, and controlStateCallback resolves that index together with an expected kind. A
// row's position is therefore its meaning, and inserting one in the middle renumbers those after
// it. controlStateDefFor prefers a definition written at run time over the compiled one, and
// controlStateResetModule empties those slots again. controlStateCheckDefinition walks the graph
// of states reachable from one definition and reports indexes, flags and targets that break the
// rules.
const CS_CALLBACK gControlStateCallbacks[] = {
    {"none", CS_CB_NONE, {}, {}, {}, {}, {}, {}, {}},
    UNISTATE_CALLBACKS(CS_TABLE_ENTRY)
    UNIBLEND_CALLBACKS(CS_TABLE_ENTRY)
    HAREK_CALLBACKS(CS_TABLE_ENTRY)
    STATEAI_CALLBACKS(CS_TABLE_ENTRY)
    STATEAI_DEF_CALLBACKS(CS_TABLE_ENTRY)
    SOLDIERFIGHT_CALLBACKS(CS_TABLE_ENTRY)
    STRIKES_CALLBACKS(CS_TABLE_ENTRY)
    SECURITY_CALLBACKS(CS_TABLE_ENTRY)
    VEHICLE_CALLBACKS(CS_TABLE_ENTRY)
    MISCBOSS_CALLBACKS(CS_TABLE_ENTRY)
    RAT_CALLBACKS(CS_TABLE_ENTRY)
    VORSAAD_CALLBACKS(CS_TABLE_ENTRY)
    DRULMAK_CALLBACKS(CS_TABLE_ENTRY)
    KELVAMORR_CALLBACKS(CS_TABLE_ENTRY)
    KELVAMORR68_CALLBACKS(CS_TABLE_ENTRY)
    TOLVO_CALLBACKS(CS_TABLE_ENTRY)
    FREAK_CALLBACKS(CS_TABLE_ENTRY)
    VESSALINTH_CALLBACKS(CS_TABLE_ENTRY)
    BRONTAVEX_CALLBACKS(CS_TABLE_ENTRY)
    VOID_ARENA_CALLBACKS(CS_TABLE_ENTRY)
    VOID_DROID_CALLBACKS(CS_TABLE_ENTRY)
    HELI_CALLBACKS(CS_TABLE_ENTRY)
    GUNSHIP_CALLBACKS(CS_TABLE_ENTRY)
    TROOPCOOP_CALLBACKS(CS_TABLE_ENTRY)
    SOLDIERFIGHT_BODY_CALLBACKS(CS_TABLE_ENTRY)
    MISSION_CALLBACKS(CS_TABLE_ENTRY)
};
#undef CS_TABLE_ENTRY
const size_t gControlStateCallbackCount = sizeof(gControlStateCallbacks) / sizeof(gControlStateCallbacks[0]);

// Indexed by surface id, so the order of the rows matters: id 4 has the metal sound, id 5 the snow
// sound, and id 14 also names a particle effect for footsteps() to spawn.
const CS_FOOTSTEP gFootstepsBare[CS_SURFACES] = {
    {"barefoota", nullptr},     {"barefoota", nullptr}, {"barefoota", nullptr}, {"barefoota", nullptr},
    {"barefootmetal", nullptr}, {"footstepsnow", nullptr}, {"barefoota", nullptr}, {"barefoota", nullptr},
    {"barefoota", nullptr},     {"barefoota", nullptr}, {"barefoota", nullptr}, {"barefoota", nullptr},
    {"barefoota", nullptr},     {"barefoota", nullptr}, {"barefoota", "m1slushsplash"},
};
// Uses the same ids as the bare table. No row names an effect, so steps taken from this table make
// sound only.
const CS_FOOTSTEP gFootstepsShoe[CS_SURFACES] = {
    {"footstepconcreteb", nullptr}, {"footstepconcreteb", nullptr}, {"footstepconcreteb", nullptr},
    {"footstepconcreteb", nullptr}, {"footstepmetal", nullptr},     {"footstepsnow", nullptr},
    {"footstepconcreteb", nullptr}, {"footstepconcreteb", nullptr}, {"footstepconcreteb", nullptr},
    {"footstepconcreteb", nullptr}, {"footstepconcreteb", nullptr}, {"footstepconcreteb", nullptr},
    {"footstepconcreteb", nullptr}, {"footstepconcreteb", nullptr}, {"footstepconcreteb", nullptr},
};

const CS_FOOTSTEP* controlStateFootstep(bool bareFeet, uint32_t surface) {
  // Surface ids come from mesh data; one past the tables plays nothing.
  if (surface >= uint32_t(CS_SURFACES)) return nullptr;
  // The result points into a constant table and is not to be freed. The surface is unsigned, so a
  // negative id converted to it becomes huge and is refused above.
  return bareFeet ? &gFootstepsBare[surface] : &gFootstepsShoe[surface];
}

const char* controlStateLandingDust(uint32_t surface) {
  // Ids 1, 6, 8, 9, 10 and those from 15 up give null, which landingDust takes as no particles.
  switch (surface) {
    case 0: case 2: case 3: case 4: case 7: case 11: case 12: case 13: case 14: return "dustslam";
    case 5: return "m1snowslam";
    default: return nullptr;
  }
}

// The definitions of the character types: the soldiers' (0, 1, 2, 9, 10, 16, 21 and 26), the rat's (29), Vessalinth's (24); the other
// types' tables join as their modules land. Types 14, 15 and 19 are built at run time into the overlay.
const CONTROL_STATE_DEF* const gControlStateDefs[CS_DEF_COUNT] = {
    &gSoldierDefs[0], &gSoldierDefs[1], &gSoldierDefs[2], &gSecurityDefs[0], &gKelvamorrDef, &gSecurityDefs[1], &gSecurityDefs[2], &gVoidDroidDef,
    &gBrontavexDef, &gSoldierDefE, &gSoldierDefs[3], &gMiscbossAllyDef, &gVoidArenaSoldierDef, &gSquadLeaderDef, nullptr, nullptr,
    &gSoldierDefs[4], &gFreakDef, &gDrulmakDef, nullptr, &gVorsaadDef, &gSoldierDefs[5], &gMiscbossPlaceholderDefs[0], &gMiscbossPlaceholderDefs[1],
    &gVessalinthDef, &gMiscbossSoldierDefs[0], &gSoldierDefs[6], &gKelvamorr68Def, &gMiscbossSoldierDefs[1], &gRatDef, &gDrulmakChaseDef, &gMiscbossSoldierDefs[2],
};
// A slot counts as filled only when its defaultState is set. Whatever else is written to it has no
// effect on the lookup until then.
CONTROL_STATE_DEF gControlStateDefOverlay[CS_DEF_COUNT];

// Null comes back for an id outside the table and for a type with neither an overlay nor a
// compiled definition, such as 14 before its slot is filled, so callers have to test the result.
const CONTROL_STATE_DEF* controlStateDefFor(int32_t typeId) {
  if (typeId < 0 || typeId >= CS_DEF_COUNT) return nullptr;
  // The overlay is asked first, so a filled slot also replaces the compiled definition of a type
  // that has one.
  if (gControlStateDefOverlay[typeId].defaultState) return &gControlStateDefOverlay[typeId];
  return gControlStateDefs[typeId];
}

// ---- the checker ----
namespace {
// Counts faults and appends one line for each to the caller's buffer. The count goes on rising
// when the buffer is null or full, so the result does not depend on the text.
struct Checker {
  char* text;
  size_t size;
  int32_t faults = 0;
  // The format attribute says 2 and 3 because the hidden this pointer is argument 1 of a member
  // function.
  void fault(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    ++faults;
    if (!text || size == 0) return;
    // The end of the text is found anew on each call, so the buffer has to be terminated before
    // the first fault; controlStateCheckDefinition does that.
    const size_t used = std::strlen(text);
    if (used + 1 >= size) return;
    va_list ap;
    va_start(ap, format);
    vsnprintf(text + used, size - used, format, ap);
    va_end(ap);
    const size_t now = std::strlen(text);
    // The newline needs room for itself and the terminator. With size 16 and 14 characters it fits
    // at 14 with the zero at 15; with 15 characters it is dropped.
    if (now + 1 < size) text[now] = '\n', text[now + 1] = 0;
  }
  // Index 0 means no callback and passes for any kind. Other indexes must resolve to an entry of
  // the kind that the field calls for.
  void callback(uint32_t index, CS_CALLBACK_KIND kind, const char* where, const char* name) {
    if (index == 0) return;
    if (!controlStateCallback(index, kind)) fault("%s %s: callback %u is not of its kind", where, name, index);
  }
};
const char* nameOf(const CONTROL_STATE* s) { return s && s->name ? s->name : "(unnamed)"; }
}  // namespace

// Returns the number of faults, 0 for a definition that passes. The text is optional; a null
// buffer still gives the count.
int32_t controlStateCheckDefinition(const CONTROL_STATE_DEF* def, char* text, size_t textSize) {
  Checker c{text, textSize};
  if (text && textSize) text[0] = 0;
  if (!def) {
    c.fault("no definition");
    return c.faults;
  }
  const char* dn = def->name ? def->name : "(definition)";
  c.callback(def->init, CS_CB_DEF_INIT, "definition", dn);
  c.callback(def->preUpdate, CS_CB_DEF_PRE, "definition", dn);
  c.callback(def->postUpdate, CS_CB_DEF_POST, "definition", dn);
  c.callback(def->attackWarning, CS_CB_DEF_WARNING, "definition", dn);
  c.callback(def->grab, CS_CB_DEF_GRAB, "definition", dn);
  c.callback(def->destroy, CS_CB_DEF_DESTROY, "definition", dn);
  c.callback(def->hit, CS_CB_DEF_HIT, "definition", dn);
  c.callback(def->death, CS_CB_DEF_DEATH, "definition", dn);
  c.callback(def->hitReaction, CS_CB_DEF_REACTION, "definition", dn);
  c.callback(def->override, CS_CB_DEF_OVERRIDE, "definition", dn);
  c.callback(def->heroQuery, CS_CB_DEF_HERO_QUERY, "definition", dn);
  if (!def->defaultState) c.fault("definition %s: no default state", dn);
  // States are marked when they are pushed, not when they are popped, so a state reached by
  // several transitions is checked once and cycles in the graph come to an end.
  std::set<const CONTROL_STATE*> seen;
  const CONTROL_STATE* work[1024];
  int n = 0;
  for (const CONTROL_STATE* s : {def->defaultState, def->stanceState, def->returnState})
    if (s && seen.insert(s).second && n < 1024) work[n++] = s;
  while (n > 0) {
    const CONTROL_STATE* s = work[--n];
    const char* sn = nameOf(s);
    if (!s->name) c.fault("a state without a name");
    c.callback(s->enter, CS_CB_STATE, "state", sn);
    c.callback(s->update, CS_CB_STATE, "state", sn);
    c.callback(s->exit, CS_CB_STATE, "state", sn);
    // A branching state carries CS_BRANCH in both animation fields; the mark in just one of them
    // is a fault.
    const bool branch = s->backgroundAnimId == CS_BRANCH && s->actionAnimId == CS_BRANCH;
    if (!branch && ((s->backgroundAnimId == CS_BRANCH) != (s->actionAnimId == CS_BRANCH)))
      c.fault("state %s: only one animation field marks a branch", sn);
    // Has to come before the loop below: with a bad count or a null array the transitions cannot
    // be walked, so the rest of this state is skipped.
    if (s->transitionCount < 0 || s->transitionCount > 64 || (s->transitionCount > 0 && !s->transitions)) {
      c.fault("state %s: transition count %d", sn, s->transitionCount);
      continue;
    }
    if (branch && s->transitionCount == 0) c.fault("state %s: a branching state without transitions", sn);
    for (int32_t i = 0; i < s->transitionCount; ++i) {
      const CONTROL_TRANSITION& t = s->transitions[i];
      if (t.targetKind > CS_TARGET_RETURN) c.fault("state %s transition %d: target kind %u", sn, i, t.targetKind);
      // Queued and return transitions find their destination by kind alone, so their target
      // pointer must stay null.
      if (t.targetKind != CS_TARGET_STATE && t.target)
        c.fault("state %s transition %d: a queued or return target names a state", sn, i);
      if (t.transitionFlags & ~CST_KNOWN_FLAGS)
        c.fault("state %s transition %d: unknown flags 0x%x", sn, i, t.transitionFlags);
      // The low three bits each select a blend window and at most one may be set. Clearing the
      // lowest set bit leaves 0 for 4 (4 & 3), but 4 for 6 (6 & 5), which is reported.
      const uint32_t blend = t.transitionFlags & 7;
      if (blend & (blend - 1)) c.fault("state %s transition %d: more than one blend window", sn, i);
      c.callback(t.bridge, CS_CB_BRIDGE, "bridge of", sn);
      for (uint32_t w : t.conditions) {
        // A zero word is an empty slot. It is skipped and does not end the list, so later words
        // are still checked.
        if (w == 0) continue;
        // The opcode is the top five bits of the word: 0x10000005 gives opcode 2. The operand is
        // read separately through CSCOND_OPERAND_MASK.
        const uint32_t op = w >> 27;
        if (op >= CSCOND_COUNT) c.fault("state %s transition %d: opcode %u", sn, i, op);
        if (op == CSCOND_CALLBACK) {
          const uint32_t index = w & CSCOND_OPERAND_MASK;
          // Goes straight to the lookup, without the exemption for index 0 that Checker::callback
          // makes.
          if (!controlStateCallback(index, CS_CB_CONDITION))
            c.fault("state %s transition %d: condition callback %u", sn, i, index);
        }
        if ((op == CSCOND_ACTION_ANIM_EVENT || op == CSCOND_BACKGROUND_ANIM_EVENT) &&
            ((w & CSCOND_OPERAND_MASK) < 1 || (w & CSCOND_OPERAND_MASK) > 24))
          c.fault("state %s transition %d: event operand out of range", sn, i);
      }
      // A state transition with a null target is not reported; evaluationPasses passes over it as
      // inert.
      if (t.targetKind == CS_TARGET_STATE && t.target && seen.insert(t.target).second) {
        if (n < 1024) work[n++] = t.target;
      }
    }
  }
  return c.faults;
}

// The mission start: the character list is emptied and the run-time definitions are cleared.
void controlStateResetModule() {
  controlStateClearList();
  // Types that live only in the overlay have no definition from here until their slots are filled
  // again, and overridden types fall back to their compiled ones.
  for (CONTROL_STATE_DEF& d : gControlStateDefOverlay) d = CONTROL_STATE_DEF{};
}
