#pragma once
// Control states: the constant graph records every animated character runs (definitions, states,
// transitions with their condition words) and the machine that interprets them.
//
// Every callback a record names is an entry of one constant callback table and is referred to by
// its index (0: none), so the condition words, which hold a callback index in their operand, stay
// plain data. The tables are program, not data: a checker walks them; the machine's own checks
// stay failed checks.
#include <cstddef>
#include <cstdint>

struct LEVEL_OBJECT;
struct SCENE_OBJECT;
struct ANIM_INSTANCE;
struct CONTROL_STATE;
struct CONTROL_TRANSITION;
struct COMBO_NODE;
struct SNDSCRIPT_INSTRUCTION;
struct xmathVector;

// ---- callbacks ----
enum CS_CALLBACK_KIND : uint8_t {
  CS_CB_NONE = 0,
  CS_CB_STATE,       // enter / update / exit: (character, state) -> i32, 1 success
  CS_CB_CONDITION,   // (character, transition) -> nonzero when it holds
  CS_CB_BRIDGE,      // (character, target) -> bridge state or null
  CS_CB_DEF_INIT,    // (character)
  CS_CB_DEF_PRE,     // (character) -> i32; 0 skips the states for the frame
  CS_CB_DEF_POST,    // (character)
  CS_CB_DEF_WARNING, // (character, attacker, attack id, height)
  CS_CB_DEF_GRAB,    // (character, other, grab kind)
  CS_CB_DEF_DESTROY, // (character): the character's level object is being destroyed
  CS_CB_DEF_HIT,     // (victim, attacker, zone, hit info) -> nonzero accepts a melee hit
  CS_CB_DEF_DEATH,   // (character, killer or null)
  CS_CB_DEF_REACTION,  // (character, kind) -> the state of a hit reaction
  CS_CB_DEF_OVERRIDE,  // (character): the type's own share of the soldiers' fight co-ordination
  CS_CB_DEF_HERO_QUERY,  // (character, transition or null) -> the hero's state against it, or null
};
using CsStateFn = int32_t (*)(LEVEL_OBJECT* character, const CONTROL_STATE* state);
using CsConditionFn = int32_t (*)(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);
using CsBridgeFn = const CONTROL_STATE* (*)(LEVEL_OBJECT* character, const CONTROL_STATE* target);
using CsInitFn = void (*)(LEVEL_OBJECT* character);
using CsPreFn = int32_t (*)(LEVEL_OBJECT* character);
using CsPostFn = void (*)(LEVEL_OBJECT* character);
using CsWarningFn = void (*)(LEVEL_OBJECT* character, LEVEL_OBJECT* attacker, int32_t attackId, uint32_t height);
using CsGrabFn = void (*)(LEVEL_OBJECT* character, LEVEL_OBJECT* other, int32_t kind);
using CsHitFn = int32_t (*)(LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker, int16_t zone, uint32_t hitInfo);
using CsDeathFn = void (*)(LEVEL_OBJECT* character, LEVEL_OBJECT* killer);
using CsReactionFn = const CONTROL_STATE* (*)(LEVEL_OBJECT* character, int32_t kind);
using CsHeroQueryFn = const CONTROL_STATE* (*)(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition);

struct CS_CALLBACK {
  const char* name;
  CS_CALLBACK_KIND kind;
  CsStateFn state;
  CsConditionFn condition;
  CsBridgeFn bridge;
  CsInitFn init;
  CsPreFn pre;
  CsPostFn post;
  CsWarningFn warning;
  CsGrabFn grab = nullptr;
  CsInitFn destroy = nullptr;  // also the override hook's signature
  CsHitFn hit = nullptr;
  CsDeathFn death = nullptr;
  CsReactionFn reaction = nullptr;
  CsHeroQueryFn heroQuery = nullptr;
};
constexpr CS_CALLBACK csStateCallback(const char* n, CsStateFn f) { return {n, CS_CB_STATE, f, {}, {}, {}, {}, {}, {}}; }
constexpr CS_CALLBACK csConditionCallback(const char* n, CsConditionFn f) {
  return {n, CS_CB_CONDITION, {}, f, {}, {}, {}, {}, {}};
}
constexpr CS_CALLBACK csBridgeCallback(const char* n, CsBridgeFn f) { return {n, CS_CB_BRIDGE, {}, {}, f, {}, {}, {}, {}}; }
constexpr CS_CALLBACK csInitCallback(const char* n, CsInitFn f) { return {n, CS_CB_DEF_INIT, {}, {}, {}, f, {}, {}, {}}; }
constexpr CS_CALLBACK csPreCallback(const char* n, CsPreFn f) { return {n, CS_CB_DEF_PRE, {}, {}, {}, {}, f, {}, {}}; }
constexpr CS_CALLBACK csPostCallback(const char* n, CsPostFn f) { return {n, CS_CB_DEF_POST, {}, {}, {}, {}, {}, f, {}}; }
constexpr CS_CALLBACK csWarningCallback(const char* n, CsWarningFn f) {
  return {n, CS_CB_DEF_WARNING, {}, {}, {}, {}, {}, {}, f};
}
constexpr CS_CALLBACK csGrabCallback(const char* n, CsGrabFn f) {
  return {n, CS_CB_DEF_GRAB, {}, {}, {}, {}, {}, {}, {}, f};
}
constexpr CS_CALLBACK csDestroyCallback(const char* n, CsInitFn f) {
  return {n, CS_CB_DEF_DESTROY, {}, {}, {}, {}, {}, {}, {}, {}, f};
}
constexpr CS_CALLBACK csOverrideCallback(const char* n, CsInitFn f) {
  return {n, CS_CB_DEF_OVERRIDE, {}, {}, {}, {}, {}, {}, {}, {}, f};
}
constexpr CS_CALLBACK csHitCallback(const char* n, CsHitFn f) {
  return {n, CS_CB_DEF_HIT, {}, {}, {}, {}, {}, {}, {}, {}, {}, f};
}
constexpr CS_CALLBACK csDeathCallback(const char* n, CsDeathFn f) {
  return {n, CS_CB_DEF_DEATH, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, f};
}
constexpr CS_CALLBACK csReactionCallback(const char* n, CsReactionFn f) {
  return {n, CS_CB_DEF_REACTION, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, f};
}
constexpr CS_CALLBACK csHeroQueryCallback(const char* n, CsHeroQueryFn f) {
  return {n, CS_CB_DEF_HERO_QUERY, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, f};
}

// The program's callback table (entry 0 is "none") and the one the machine uses; a test may put
// a table of its own in place (null restores the program's).
extern const CS_CALLBACK gControlStateCallbacks[];
extern const size_t gControlStateCallbackCount;
void controlStateUseCallbacks(const CS_CALLBACK* table, size_t count);
const CS_CALLBACK* controlStateCallbackTable();
size_t controlStateCallbackTableSize();
// The entry of index of the kind asked, null for 0 or an index or kind that does not fit.
const CS_CALLBACK* controlStateCallback(uint32_t index, CS_CALLBACK_KIND kind);

// ---- records ----
constexpr uint32_t CS_ANIM_ID_MASK = 0x0FFFFFFF;
constexpr uint32_t CS_ANIM_OPT_28 = 0x10000000;  // start flag 0x1000
constexpr uint32_t CS_ANIM_OPT_29 = 0x20000000;  // start flags 0x200 and 0x800
constexpr uint32_t CS_ANIM_MIRRORABLE = 0x40000000;
constexpr uint32_t CS_ANIM_FLIPPED = 0x80000000;  // start flag 0x40
constexpr uint32_t CS_BRANCH = 0xFFFFFFFF;        // both animation fields: a branching state

struct CONTROL_STATE {
  const char* name;
  uint32_t backgroundAnimId;
  uint32_t actionAnimId;
  float backgroundSpeed;
  float actionSpeed;
  const CONTROL_TRANSITION* transitions;
  int32_t transitionCount;
  uint16_t enter;   // callback indexes, 0 none
  uint16_t update;
  uint16_t exit;
  const COMBO_NODE* comboTable;
  uint64_t stateFlags;
};

// Targets: a state, or one of these.
enum : uint8_t { CS_TARGET_STATE = 0, CS_TARGET_QUEUED = 1, CS_TARGET_RETURN = 2 };
// A transition's conditions decoded the first time it is tested. When they are all pure tests of
// the time in state, the pad's held buttons and the AI flags, joined by AND, the decoded form is a
// few bounds and masks tested at once in place of a walk over the words. A transition's words are
// never changed after it is first tested.
struct CS_DECODED_CONDITIONS {
  enum : uint8_t { UNDECODED = 0, WORDS = 1, MASKS = 2 };
  enum : uint8_t { BELOW = 1, ABOVE = 2, NOT_BELOW = 4, NOT_ABOVE = 8 };
  uint8_t form = UNDECODED;
  uint8_t timeTests = 0;  // which of the four bounds apply
  uint8_t anyHeldCount = 0;
  float below = 0, above = 0, notBelow = 0, notAbove = 0;
  uint32_t allHeld = 0, noneHeld = 0;  // every bit held; no bit held
  uint32_t anyHeld[2] = {};            // some bit of each held
  uint32_t flagsSet = 0, flagsClear = 0;
  // The bits each test looks at (held or not, set or clear), so that one compare makes each.
  uint32_t heldCare = 0, flagsCare = 0;
  bool never = false;  // a bit asked both held and not held, or both set and clear
};

struct CONTROL_TRANSITION {
  const CONTROL_STATE* target;  // with kind CS_TARGET_STATE; null makes the transition inert
  uint8_t targetKind;
  uint16_t bridge;              // callback index, 0 none
  uint32_t transitionFlags;
  uint32_t conditions[7];
  mutable CS_DECODED_CONDITIONS decoded{};
};
// The values controlStateSet takes for the next queued move and for the return state.
inline const CONTROL_STATE* const CS_STATE_QUEUED = reinterpret_cast<const CONTROL_STATE*>(uintptr_t(1));
inline const CONTROL_STATE* const CS_STATE_RETURN = reinterpret_cast<const CONTROL_STATE*>(uintptr_t(2));
// The target of a transition as controlStateSet takes it (null, 1, 2 or a state).
const CONTROL_STATE* controlStateTransitionTarget(const CONTROL_TRANSITION* t);

// transitionFlags
constexpr uint32_t CST_BLEND_02 = 0x1;
constexpr uint32_t CST_BLEND_01 = 0x2;
constexpr uint32_t CST_BLEND_004 = 0x4;
constexpr uint32_t CST_OR = 0x8;
constexpr uint32_t CST_EVERY_PASS = 0x10;
constexpr uint32_t CST_RESET_ROOT = 0x20;
constexpr uint32_t CST_KNOWN_FLAGS = 0x3F;

// Condition words: opcode in bits 27-31, negate bit 26, operand bits 0-25.
enum CS_CONDITION : uint32_t {
  CSCOND_CALLBACK = 0,
  CSCOND_TIME_IN_STATE_BELOW,
  CSCOND_TIME_IN_STATE_ABOVE,
  CSCOND_BUTTON_RELEASED,
  CSCOND_BACKGROUND_ANIM_ENDED,
  CSCOND_ACTION_ANIM_ENDING,
  CSCOND_BACKGROUND_ANIM_ENDING,
  CSCOND_BUTTON_HELD,
  CSCOND_BUTTON_NOT_HELD,
  CSCOND_BUTTON_PRESSED,
  CSCOND_BUTTON_CHORD,
  CSCOND_BUTTON_DOUBLE_TAPPED,
  CSCOND_ANALOG_BELOW,
  CSCOND_ANALOG_ABOVE,
  CSCOND_STICK_BEYOND,
  CSCOND_STICK_WITHIN,
  CSCOND_ACTION_ANIM_EVENT,
  CSCOND_BACKGROUND_ANIM_EVENT,
  CSCOND_ACTION_ANIM_LOOPED,
  CSCOND_BACKGROUND_ANIM_LOOPED,
  CSCOND_SIGNAL,
  CSCOND_MOVE_QUEUED,
  CSCOND_RANDOM,
  CSCOND_ENTER_RESULT,
  CSCOND_UPDATE_RESULT,
  CSCOND_EXIT_RESULT,
  CSCOND_BUTTON_TAPPED,
  CSCOND_COUNT
};
constexpr uint32_t CSCOND_NEGATE = 1u << 26;
constexpr uint32_t CSCOND_OPERAND_MASK = (1u << 26) - 1;
constexpr uint32_t csCond(uint32_t op, uint32_t operand = 0, bool negate = false) {
  return (op << 27) | (negate ? CSCOND_NEGATE : 0) | (operand & CSCOND_OPERAND_MASK);
}
// Opcode 0 of a word that is not zero needs an operand; csCond(CSCOND_CALLBACK, index) with index > 0.

// aiFlags bits the machine owns.
constexpr uint32_t CS_AI_AIRBORNE = 1u << 18;
constexpr uint32_t CS_AI_TAKEOFF = 1u << 19;
constexpr uint32_t CS_AI_MIRROR = 1u << 25;
constexpr uint32_t CS_AI_ENTER_RESULT = 1u << 26;
constexpr uint32_t CS_AI_UPDATE_RESULT = 1u << 27;
constexpr uint32_t CS_AI_EXIT_RESULT = 1u << 28;
constexpr uint32_t CS_AI_SIGNAL = 1u << 29;
constexpr uint32_t CS_AI_BIT30 = 1u << 30;
constexpr uint32_t CS_AI_COMBO = 1u << 31;

// stateFlags bits the machine reads (bit numbers).
constexpr uint64_t csBit(int b) { return uint64_t(1) << b; }
constexpr uint64_t CSF_LANDING = csBit(1) | csBit(2);
constexpr uint64_t CSF_NO_FOOTSTEPS = csBit(21);
constexpr uint64_t CSF_KEEP_ANIMS = csBit(29);
constexpr uint64_t CSF_TYPEFLAG_19 = csBit(35);
constexpr uint64_t CSF_ROOT_REFERENCE = csBit(47) | csBit(48);

struct CONTROL_STATE_DEF {
  const char* name;
  const CONTROL_STATE* defaultState;
  float animSpeed;
  uint32_t boneCollisionMask;
  uint64_t capabilityMask;
  uint16_t init;          // callback indexes, 0 none
  uint16_t preUpdate;
  uint16_t postUpdate;
  uint16_t attackWarning;
  const CONTROL_STATE* stanceState;
  const CONTROL_STATE* returnState;
  const void* voice;   // sound-event lists by entry (const void* const*), null for none
  uint16_t grab = 0;   // callback index: told when a grab on the character ends
  uint16_t destroy = 0;  // callback index: called when the character's level object is destroyed
  // Callback indexes the fighting, the generic AI and the hero's finishers ask of a type.
  uint16_t hit = 0;
  uint16_t death = 0;
  uint16_t hitReaction = 0;
  uint16_t override = 0;
  uint16_t heroQuery = 0;
};

// The definitions by character type; the types whose modules fill theirs in at run time write
// into the overlay, which every mission start resets. A null entry: no definition.
constexpr int CS_DEF_COUNT = 32;
extern const CONTROL_STATE_DEF* const gControlStateDefs[CS_DEF_COUNT];
extern CONTROL_STATE_DEF gControlStateDefOverlay[CS_DEF_COUNT];
// The definition of the type: the overlay's when it names a default state, else the compiled one.
const CONTROL_STATE_DEF* controlStateDefFor(int32_t typeId);

// ---- the machine ----
constexpr int CS_MAX_CHARACTERS = 100;
constexpr int CS_MAX_PASSES = 64;
constexpr int CS_MOVE_QUEUE = 5;
extern LEVEL_OBJECT* gCharacterList[CS_MAX_CHARACTERS];
extern int32_t gCharacterCount;
extern int32_t gStatePass;
extern int32_t gStatePassCount;  // the evaluation passes the last update ran
// The conditions of a transition combined, without its target checks.
bool evaluateTransition(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition, int32_t pass);
// The same answer by the walk over the condition words, never by their decoded form.
bool controlStateWordsHold(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition, int32_t pass);
extern float gStateFrameTime;
// The player's background-animation speed factors selected by state flag bits 51-56 ("Speed
// (Motion)" .. "Speed (Other)" of the inspector's "Fighting Options").
extern float gSpeedFactors[6];
extern const CONTROL_TRANSITION* gLastBranchTransition;

// The source of opcode 22's draws (seedable: the runtime's generator by default).
using CsRandomFn = uint32_t (*)();
void controlStateSetRandomSource(CsRandomFn fn);  // null: the runtime generator

// One sound-event entry of a background animation (12 bytes in the sound layer's lists).
struct CS_ANIM_SOUND_EVENT {
  float time;
  uint32_t flags;  // 2 shake the camera, 4 the action instance, 8 play nothing
  SNDSCRIPT_INSTRUCTION* script;
};

void controlStateInit(LEVEL_OBJECT* character, const CONTROL_STATE_DEF* definition);
// Calls the definition's destroy callback, if it has one (the level object is being destroyed).
void controlStateDestroyCallback(LEVEL_OBJECT* character);
void controlStateClearList();
void controlStateRemoveCharacter(LEVEL_OBJECT* character);
int32_t controlStateSet(LEVEL_OBJECT* character, const CONTROL_STATE* state, uint32_t blendFlags);
void controlStateUpdate(LEVEL_OBJECT* character);
int32_t controlStateTestTransition(LEVEL_OBJECT* character, const CONTROL_TRANSITION* transition, int32_t pass);
int32_t controlStateTakeBranch(LEVEL_OBJECT* character, const CONTROL_STATE* state, uint32_t blendFlags);
int32_t controlStateStartBackgroundAnim(LEVEL_OBJECT* character, const CONTROL_STATE* state, uint32_t field,
                                        uint32_t blendFlags, int32_t force);
int32_t controlStateStartActionAnim(LEVEL_OBJECT* character, const CONTROL_STATE* state, uint32_t field,
                                    uint32_t blendFlags);
uint32_t controlStateHasBackgroundAnimJustLooped(const SCENE_OBJECT* object, uint32_t instanceId);
void controlStateWarnNearbyOfAttack(LEVEL_OBJECT* attacker);
// The player's claws: retracts or extends them to match the wish, when a check is pending.
void controlStateClawCheck(LEVEL_OBJECT* hero);
int32_t controlStateStickDeflection();
// The warning's height argument for an attack of class (0x40, 0x80, 0xC0) at rel; 0 warns no one.
uint32_t controlStateWarningHeight(uint32_t heightClass, float rel);
// The start flags an animation field gives (option bits, mirror, HOLD_POSE, FADE_IN when blending).
uint32_t controlStateAnimStartFlags(uint32_t field, uint32_t aiFlags, bool blended);
// The blend window of blend flags: 0.1, 0.2, 0.04 s or 0.
float controlStateBlendWindow(uint32_t blendFlags);

// ---- the move queue, combos and scripted states ----
struct PAD_STATE;
// A melee contact's say before the victim's hit callback: non-zero lets the hit through.
using CsComboContactFn = int32_t (*)(LEVEL_OBJECT* attacker, LEVEL_OBJECT* victim);
struct COMBO_ENTRY {
  const COMBO_NODE* next;  // null: an empty entry
  uint16_t buttons;        // logical buttons that must all be newly pressed in one frame
  uint16_t keepMask;       // first entry only: presses that do not end the combo input
  uint32_t options;        // COMBO_TIMED, the stick direction in bits 29-30
  float windowStart;       // the timing window (start exclusive, end inclusive)
  float windowEnd;
};
constexpr uint32_t COMBO_TIMED = 1u << 31;
constexpr uint32_t COMBO_DIR_POSITIVE = 1u << 29;  // the two-bit direction +1
constexpr uint32_t COMBO_DIR_NEGATIVE = 3u << 29;  // the two-bit direction -1
constexpr int COMBO_ENTRIES = 8;
struct COMBO_NODE {
  const CONTROL_STATE* state;  // queued when the node is reached
  COMBO_ENTRY entries[COMBO_ENTRIES];
  uint32_t word;               // not read
  CsComboContactFn onContact;  // null lets every hit through
  uint32_t comboFlags;         // COMBO_POSITION_MASK, COMBO_OWN_STATE, COMBO_WAITS_SIGNAL
};
constexpr uint32_t COMBO_POSITION_MASK = 0x1F;
constexpr uint32_t COMBO_OWN_STATE = 1u << 5;      // entries count only while state is current
constexpr uint32_t COMBO_WAITS_SIGNAL = 1u << 20;  // a move queued from here waits for the signal
// The stick's direction class for combos: +1, -1, or 0 when it rests or lies dead ahead.
using CsComboDirectionFn = int32_t (*)(LEVEL_OBJECT* character);
void controlStateSetComboDirectionSource(CsComboDirectionFn fn);  // null: the hero's stick

void controlStateClearQueue(LEVEL_OBJECT* character);
// Appends; 1 while the queue is not full. The fifth push is stored and answers 0 with the log
// line "Too many moves queued!"; a push onto five stores nothing.
int32_t controlStateQueueMove(LEVEL_OBJECT* character, const CONTROL_STATE* state);
int32_t controlStateComboStep(LEVEL_OBJECT* character, const PAD_STATE* pad);

struct SCRIPTED_STATE_ROW {
  const CONTROL_STATE* state;  // null: the default state, left through the bridge out
  uint32_t bridgeIn;
  uint32_t bridgeOut;
  uint32_t mayInterrupt;
};
constexpr int SCRIPTED_STATE_ROWS = 82;
extern const SCRIPTED_STATE_ROW gScriptedStates[SCRIPTED_STATE_ROWS];
void aiStructSetScriptedState(LEVEL_OBJECT* character, int32_t row);

// ---- the melee hit test ----
// Tests *p (and the Drulmak creature when it exists) against every other character: contacts of
// the bones of raised hit channels become hits through the victims' hit callbacks.
void controlStateMeleeHitTest(LEVEL_OBJECT** p);
void controlStateClearLimbHits(LEVEL_OBJECT* character);
// The limb code (0x80000, 0x100000, 0x8, 0x10, 0x4000, 0x400) of the first raised channel whose
// last victim is the victim; 0 for none.
uint32_t controlStateLimbThatHit(LEVEL_OBJECT* victim, LEVEL_OBJECT* attacker);
uint32_t controlStateChannelBones(uint32_t channels);
uint32_t controlStateHitInfo(const xmathVector* point, SCENE_OBJECT* victim, SCENE_OBJECT* attacker, uint32_t bone);
// What this frame's melee tests signalled (bit 0 the tested character struck, bit 1 it was
// struck); cleared by controlStateFrameReset.
extern uint32_t gControlStateFrameSignals;

// ---- footsteps ----
constexpr int CS_SURFACES = 15;
struct CS_FOOTSTEP {
  const char* script;  // the sound script's name
  const char* effect;  // particle effect, null for none
};
extern const CS_FOOTSTEP gFootstepsBare[CS_SURFACES];
extern const CS_FOOTSTEP gFootstepsShoe[CS_SURFACES];
// The entry for the surface, null for a surface outside the tables.
const CS_FOOTSTEP* controlStateFootstep(bool bareFeet, uint32_t surface);
// The landing dust effect of the surface, null for none.
const char* controlStateLandingDust(uint32_t surface);

// ---- the table checker ----
// Checks a definition and every state reachable from it; appends a line per fault to the text
// (when given) and answers the number of faults.
int32_t controlStateCheckDefinition(const CONTROL_STATE_DEF* definition, char* text, size_t textSize);

// ---- animation-driven motion ----
// Animation record flag: a jump animation (its airborne keys steer the landing).
constexpr uint16_t ANIM_FLAG_JUMP = 0x100;
// Key flags: the airborne part of a jump, the root-motion reference key.
constexpr uint32_t ANIM_KEY_AIRBORNE = 0x4000;
constexpr uint32_t ANIM_KEY_REFERENCE = 0x20;
// Key word: the strike lands here; its impact shows at the bone of the hit channel raised with it.
constexpr uint32_t ANIM_KEY_HIT_FX = 0x4000000;
// aiFlags: the motion follows motionYaw.
constexpr uint32_t CS_AI_FOLLOW_YAW = 1u << 24;
// stateFlags the motion reads.
constexpr uint64_t CSF_NO_TRANSLATION = csBit(19);
constexpr uint64_t CSF_REVERSED = csBit(33);
constexpr uint64_t CSF_NO_TURN = csBit(40);
constexpr uint64_t CSF_PLAYER_PINS_OTHERS = csBit(57);
// The floor height of a level object that has none.
constexpr float CS_NO_FLOOR_HEIGHT = -999999.9f;
// controlStateTimeToLand's answer for a character that never comes down.
constexpr float CS_NEVER_LANDS = 3.402823466e+38f;

// The jump and root-motion step (before the states) and the motion step (after them).
void controlStateRootMotion(LEVEL_OBJECT* character);
void controlStateApplyMotion(LEVEL_OBJECT* character);
float controlStateTimeToLand(LEVEL_OBJECT* character, int32_t risingCounts);
int32_t controlStateAirborneTarget(LEVEL_OBJECT* character, ANIM_INSTANCE* instance, float* takeOffTime,
                                   float* targetTime, int32_t pastTakeOff);
void controlStateSteerAnimTime(LEVEL_OBJECT* character, uint32_t instanceId, float targetTime, float seconds);
// Advances an instance by seconds; adds the ground motion (local axes) to motion and answers the turn.
float controlStateAdvanceAnim(LEVEL_OBJECT* character, uint32_t instanceId, float seconds, float motion[3]);
void UniState_BallisticStep(LEVEL_OBJECT* character, float seconds);
float controlStateTurnTowardsTarget(LEVEL_OBJECT* character, LEVEL_OBJECT* target, float maxSpeed, float acceleration,
                                    float* outAngle);
float controlStateTurnTowardsPoint(LEVEL_OBJECT* character, const float point[3], float maxSpeed, float acceleration,
                                   float* outAngle);
int32_t controlStateAlignToObject(LEVEL_OBJECT* character, LEVEL_OBJECT* other);
int32_t controlStateAddBoneVector(LEVEL_OBJECT* character, LEVEL_OBJECT* other);
void controlStateAnimVelocity(LEVEL_OBJECT* character, float out[3]);
int32_t controlStateIsStill(LEVEL_OBJECT* character);
void controlStateTakeRootReference(LEVEL_OBJECT* character, const CONTROL_STATE* state);
// The jumps' gravity ("Gravity", a debug setting).
extern float gGravity;
