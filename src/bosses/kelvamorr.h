#pragma once
// Kelvamorr's two battles. The first (character type 4) is fought beside two parked trucks and a
// barrel: hand to hand and leaping in phase 0, tipping the trucks and throwing the barrel in
// phase 1, burning and open to the finishing strike in phase 2. The final one (type 27) is fought
// round the hydro tank: blows never finish him, he regenerates, and each smash into the lowered
// tank caps his health until the third kills him in slow motion.
//
// Both run as control-state tables; their callbacks follow the rat's in the callback table.
#include <cstdint>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "bosses/drulmak.h"
#include "bosses/rat.h"
#include "core/xmath.h"

struct LEVEL_OBJECT;

constexpr int32_t KELVAMORR_TYPE = 4;
constexpr int32_t KELVAMORR68_TYPE = 27;

// ---- the first battle ----
// The battle flags (bits of KELVA_BATTLE::flags).
enum : uint32_t {
  KELVA_HOLDS_BARREL = 1u << 0,
  KELVA_BARREL_FLYING = 1u << 1,
  KELVA_BARREL_BATTED = 1u << 2,
  KELVA_BARREL_DANGEROUS = 1u << 3,
  KELVA_OPEN = 1u << 4,
  KELVA_STRUCK = 1u << 5,
  KELVA_LAUGHED = 1u << 6,
  KELVA_TRUCK0_TIPPED = 1u << 7,
  KELVA_TRUCK1_TIPPED = 1u << 8,
  KELVA_ROARED = 1u << 9,
  KELVA_TRUCK0_FIRE_DONE = 1u << 10,
  KELVA_TRUCK1_FIRE_DONE = 1u << 11,
  KELVA_HERO_NEAR_THROW = 1u << 12,
  KELVA_FIRST_TEST_DONE = 1u << 13,
  KELVA_HINT_BARREL = 1u << 14,
  KELVA_HINT_SECOND = 1u << 15,
};
// What the run into the scenery met.
enum : int32_t { KELVA_DRIVE_RUNNING = 0, KELVA_DRIVE_WALL, KELVA_DRIVE_LOW, KELVA_DRIVE_BURST };
struct KELVA_TRUCK {
  LEVEL_OBJECT* object = nullptr;
  xmathMatrix start{};
  xmathVector tipSpot{0, 0, 0}, runTo{0, 0, 0}, flank{0, 0, 0};
  float fireTimer = 0;
  uint32_t fires[8] = {};
};
struct KELVA_BATTLE {
  LEVEL_OBJECT* boss = nullptr;
  bool arena = false;  // the arena objects were found: the battle runs
  float startHealth = 0, damage = 0;
  uint32_t flags = 0, voiceMask = 0;
  KELVA_TRUCK trucks[2];
  int32_t truck = -1, previousTruck = -1, repeat = -1;
  LEVEL_OBJECT* barrel = nullptr;
  xmathVector barrelVelocity{0, 0, 0};
  float spin[2] = {0, 0};
  uint32_t barrelEffect = 0;
  xmathVector leapTarget{0, 0, 0};
  float leapHeight = 0;  // the boss's height at the leap's start
  int32_t leapStage = 0; // 0 rising, 1 flying, 2 descending
  float speedFactor = 1.0f, savedTurnSpeed = 0;
  int32_t lastGrowl = -1, lastTaunt = -1, lastSwipeGrowl = -1;
  float lastBlockTime = -100;
  int32_t charges = 0, taunts = 0;
  int32_t swipeAnim = 0;       // the swipe chosen at its entry (12000-12006)
  float swipeRepeat = 0;       // the heavy swipe's time of its next repeat
  int32_t tauntAnim = 0;       // the taunt's animation (15100-15106)
  xmathVector carryTarget{0, 0, 0};
  LEVEL_OBJECT* burstTank = nullptr;  // the fuel tank the carry or the run marked to burst
  bool tankBurst = false;             // a fuel tank has burst already
  bool grabFailed = false;
  bool shockDone = false;             // the let-go's landing shock was made
  int32_t drive = KELVA_DRIVE_RUNNING;
  float driveHeading = 0;
  bool driveHurt = false;             // the hurt scripts of the hold were played
  xmathMatrix savedBoss{}, savedHero{};  // the strike partners' placements
  float tipNextBlast = 0;          // the tip's time of its next explosion at the truck's flank
  uint32_t trails[6] = {};         // the claw trails (three a hand)
  bool trailsOn = false;           // fading in: they are fed every frame
  void* fireRing = nullptr;        // the general object that draws the leap's fire-ring decal
  bool fireRingOn = false;         // drawn this leap
  xmathVector fireRingCentre{0, 0, 0};
  float fireRingRadius = 0, fireRingPhase = 0;
  void* sky = nullptr;             // SCENE_OBJECT* of the night sky in his room
  void* skyShadow = nullptr;       // SHADOW* made for his room when it had none
  int32_t skyShadowRoom = -1;      // and that room
};
extern KELVA_BATTLE gKelva;
extern LEVEL_OBJECT* gKelvamorr;
extern const CONTROL_STATE_DEF gKelvamorrDef;
extern const CONTROL_STATE kelvaIdle, kelvaRoar, kelvaApproach, kelvaWalkIn, kelvaRush, kelvaRushEnd, kelvaStop,
    kelvaLunge, kelvaRecovery, kelvaTackle, kelvaSwipe, kelvaLeapWindUp, kelvaLeap, kelvaTaunt, kelvaTruckRun,
    kelvaTipTruck, kelvaBarrelPickUp, kelvaBarrelHold, kelvaBarrelSwing, kelvaBarrelWatch, kelvaKnockDown,
    kelvaHeavyHit, kelvaMediumHit, kelvaFallHold, kelvaDead, kelvaWalkInStart, kelvaRushStart, kelvaGrabHero,
    kelvaGrabLift, kelvaCarry, kelvaSlam, kelvaThrowHero, kelvaLetGo, kelvaHeldByHero, kelvaDriven, kelvaHitHigh,
    kelvaHitLow, kelvaDrivenRecover, kelvaGrabbedFromBehind, kelvaGrabbedFromBehindEnd, kelvaStrike15006,
    kelvaStrike15007, kelvaStrike15008, kelvaStrike15009, kelvaTruckTurn, kelvaTruckWalk, kelvaTruckDash,
    kelvaTipWindUp, kelvaBarrelTurn, kelvaBarrelLetGo, kelvaBarrelWait, kelvaBarrelAim;
// Every state of the first battle's table (for the checks of a test or a tool).
extern const CONTROL_STATE* const gKelvamorrStates[];
extern const int32_t gKelvamorrStateCount;

void Kelvamorr_SetPhase(int32_t phase);
// The nine voice lines (each once), the growls and the taunts (never the same twice running).
void kelvaVoiceLine(int32_t line);
int32_t kelvaGrowl();
int32_t kelvaPickTaunt();
// The landing of a leap at the point: the hero on the ground within 3.5 takes
// (3.5 - d) x 28.57; answers the damage dealt.
float kelvaLeapLanding(LEVEL_OBJECT* boss, const xmathVector* at);
// The barrel explodes where it is; the phase-1 threshold leads to phase 2.
void kelvaBarrelExplode();
// Throws the barrel held by the boss at the hero (the release of the swing).
void kelvaBarrelRelease(LEVEL_OBJECT* boss);
// What the hero's set-piece states ask of the first battle: the boss state the hero's strike
// grabs him into (which 0-3: the partners of animations 15006-15009), and the battle's share of
// the hero's states (the tackle's and the phase change's).
const CONTROL_STATE* kelvamorrHeroGrabState(int32_t which);
int32_t kelvamorrHeroStateCallback(int32_t step, LEVEL_OBJECT* hero, const CONTROL_STATE* state);

// ---- the final battle ----
enum : int32_t { KELVA68_HOIST_RAISED = 0, KELVA68_HOIST_LOWERING, KELVA68_HOIST_LOWERED, KELVA68_HOIST_RISING,
                 KELVA68_HOIST_UP };
struct KELVA68_BATTLE {
  LEVEL_OBJECT* boss = nullptr;
  bool arena = false;  // the named boss with all its arena: the battle runs
  int32_t startHealth = 0;
  int32_t attackKind = 0, kindUses = 0;
  uint32_t kindsUsed = 0;  // bits 0-2
  float healthCap = 0;           // the highest regeneration takes him (lowered by each smash)
  float tankY = 0, hoistY = 0;  // the tank's and the hoists' heights
  int32_t stage = 0, regenFrames = 0, damageLevel = 0, hoist = 0, loweredFrames = 0;
  const CONTROL_STATE* hitLatch = nullptr;  // the state the last tank hit was taken in
  bool heroLatched = false;
  bool killed = false;
  bool tankUsable = false;
  float lastStrike = 0, lastBlock = -100, lastGrab = -100, nextGas = 0, nextJet = 0, voiceCooldown = 0;
  LEVEL_OBJECT* tank = nullptr;
  LEVEL_OBJECT* hoists[3] = {};
  void* tankModels[4] = {};  // MODEL* of damage levels 0, 1, 2, 4
  int32_t rooms[3] = {-1, -1, -1};
  LEVEL_OBJECT* door = nullptr;
  LEVEL_OBJECT* freakTube = nullptr;
  LEVEL_OBJECT* crate = nullptr;  // the crate carried or fetched
  void* walkPoint = nullptr;      // the action point of the death walk, null none
  xmathVector crateAim{0, 0, 0};  // where the last thrown crate was sent
  uint32_t voice = 0;             // the current voice script's emitter handle stand-in
  int32_t nextLine = 0;
  int32_t lastAttack = -1;        // the last attack kind started (for checks)
  int32_t cycleLog[3] = {-1, -1, -1};
  uint32_t gasJets[8] = {};       // the tank's gas jets still running
  uint32_t deadSmoke = 0;         // the beaten tank's smoke
  uint32_t lowerSmoke[4] = {};    // the lowering smoke
  bool doorShut = false;          // the fight door is shut and locked behind the hero
  bool cameraTaken = false;       // the kill's camera holds the view
  const char* queuedVoice = nullptr;  // the script waiting behind the current one
  const char* lastVoice = nullptr;    // the last script the voice player started

  // the strikes (takedowns):
  const CONTROL_STATE* strikeOffered = nullptr;  // the hero's state of the takedown on offer, null none
  int32_t strikeKind = 0;         // KELVA68_STRIKE_* of the offer, or of the takedown taken last
  int32_t drive = 0;              // what the front grab's drive met (KELVA68_DRIVE_*)
  float driveHeading = 0;         // the drive's heading: at the tank when both turned to it, else random
  bool driveToTank = false;       // the front grab turned both towards the lowered tank
  bool finished = false;          // the finishing takedown's defeat has run

  // the attacks and the grab and carry:
  int32_t swipe = 0;                  // the swipe animation chosen at the swipe's entry
  float leapScale = 1.0f;             // the leap's root-motion scale to the hero (1 unscaled)
  bool leapLanded = false;            // the landing's catch was tried
  bool caught = false;                // the boss holds the hero (leap catch or charge seize)
  bool mauled = false;                // this hold's maul was dealt
  float seizedAt = 0;                 // the time in the grab attempt the hero was seized
  bool grabFailed = false;            // the grab attempt or the grab and carry missed
  LEVEL_OBJECT* throwTarget = nullptr;  // what the carry throws the hero at (null: the tank or none)
  bool throwAtTank = false;
  xmathVector throwAt{0, 0, 0};       // the target's point
  bool throwing = false;              // the hero was thrown from his hands
  bool shockDone = false;             // the throw's shock was made

  // the crates, the death walk and the lowering:
  uint16_t crateSerial = 0;        // the serial the crate had when he chose it (a freed one differs)
  bool carrying = false;           // the crate is in his hands
  bool crateFarSide = false;       // taken from its far side: carried turned by pi
  bool cratePath = false;          // the approach follows a path (else it walks straight)
  int32_t pickedUp = 0;            // the number of objects picked up
  xmathVector holdPoint{0, 0, 0};  // where he stands to pick the crate up
  bool walkPath = false;           // the death walk follows a path to its action point
  xmathVector walkTo{0, 0, 0};     // the action point's position
  bool lowering = false;           // the lowering's smoke, beacons and alarm run
  uint32_t alarm = 0;              // the alarm script looping at the tank, 0 none
  LEVEL_OBJECT* beacons[8] = {};   // the alarm beacons switched on, with their serials
  uint16_t beaconSerials[8] = {};
  int32_t beaconCount = 0;
  uint32_t rangeFlags = 0;         // KELVA68_RANGE_* while the hero is far
};
// The two boss flags of the long-range behaviour (bits of KELVA68_BATTLE::rangeFlags), set while
// the hero stands beyond 15.0.
enum : uint32_t { KELVA68_RANGE_FAR = 1u << 0, KELVA68_RANGE_SEEK = 1u << 1 };
// How a voice line meets the boss's current one.
enum : int32_t { KELVA68_VOICE_WAIT = 0, KELVA68_VOICE_INTERRUPT, KELVA68_VOICE_QUEUE };
// The boss says a line: dropped while he speaks (wait), cutting him off, or queued behind.
void kelva68Voice(LEVEL_OBJECT* boss, const char* script, int32_t mode);
// The next of the nine scripted lines, queued: each once, in order.
void kelva68ScriptedLine(LEVEL_OBJECT* boss);
// A growl, at most once per 3 s.
void kelva68Growl(LEVEL_OBJECT* boss);
// The freak tube's break: its blast, explosion and shattering glass.
void kelva68FreakTubeBlast(LEVEL_OBJECT* tube, const xmathVector* point);
extern KELVA68_BATTLE gKelva68;
extern const CONTROL_STATE_DEF gKelvamorr68Def;
extern const CONTROL_STATE kelva68Default, kelva68Stance, kelva68Stalk, kelva68AttackPick, kelva68Leap,
    kelva68Charge, kelva68Run, kelva68Taunt, kelva68Swipe, kelva68HeavySwipe, kelva68Driven, kelva68TankHit,
    kelva68Recover, kelva68Dazed, kelva68DeathWalk, kelva68Dying, kelva68BlockCounter, kelva68CrateFetch, kelva68CrateThrow,
    kelva68Dead;
// The strikes' states (the hero's takedowns and the boss's side of them): held at the front grab
// (14025m), the drive's two impacts (14022m low, 14023m high) and the recovery (14024m); the rear
// takedown grabbed (15000m), pushed (15001m), slammed (15002m), hitting (15003m), let go with
// nothing ahead (15004m) and recovering (15005m); the finishing takedown (14010).
enum : int32_t { KELVA68_STRIKE_NONE = 0, KELVA68_STRIKE_FINISH, KELVA68_STRIKE_FRONT, KELVA68_STRIKE_REAR };
enum : int32_t { KELVA68_DRIVE_RUNNING = 0, KELVA68_DRIVE_LOW, KELVA68_DRIVE_HIGH };
extern const CONTROL_STATE kelva68Held, kelva68HitLow, kelva68HitHigh, kelva68DrivenRecover, kelva68RearGrabbed,
    kelva68RearPushed, kelva68RearSlam, kelva68RearImpact, kelva68RearLetGo, kelva68RearRecover, kelva68Finish;
// The rear takedown's rays: 7.12917 ahead of the boss at 0.4, 0.7, 1.0 and 1.3 above his feet.
bool kelva68SomethingAhead(LEVEL_OBJECT* boss);
// The room's faces or a level object other than a character between the two points (the rays of
// both battles' runs into the scenery).
bool kelvamorrSceneryRay(LEVEL_OBJECT* boss, const xmathVector& from, const xmathVector& to);

// The attacks' states (leap, charge, run, swipes, the hub, the grab and carry).
extern const CONTROL_STATE kelva68AttackHub, kelva68CloseAttack, kelva68SideStepA, kelva68SideStepB,
    kelva68LeapLand, kelva68DazedLand, kelva68Lunge, kelva68ChargeGrab, kelva68GrabHold, kelva68GrabLift,
    kelva68GrabWalk, kelva68GrabTurn, kelva68GrabSlam, kelva68GrabThrow, kelva68GrabLetGo;
// A clear line at knee height from the boss to the hero (no room face, no object but characters).
bool kelva68ClearView(LEVEL_OBJECT* boss);
// The hero's counter-attack states: a grab attempt fails while he has stood in one for 0.3 s.
bool kelva68HeroCounters(const LEVEL_OBJECT* hero);
// The grab and carry's throw target from where the boss stands: the nearest breakable placed
// object (no crate) at his height in his room within 25.0, or the usable tank when it is closer
// than three times that; answers false when there is neither.
bool kelva68PickThrowTarget(LEVEL_OBJECT* boss);
// A hold of the hero that his state no longer plays (a blow, a smash, its end) lets him go.
void kelva68ReleaseStrayHold(LEVEL_OBJECT* boss);
// The leap's root motion (its flight and landing together), 0 without any.
float kelva68LeapLength(LEVEL_OBJECT* boss);
// The ground length of an animation's root motion on the character's model, 0 without it.
float kelvamorrRootLength(LEVEL_OBJECT* character, uint32_t animation);

// The crates', the death walk's and the lowering's states.
extern const CONTROL_STATE kelva68CrateApproach, kelva68CratePickUp, kelva68CrateCarry, kelva68CrateWindUp,
    kelva68DeathStagger, kelva68DeathTurn, kelva68DeathKneel, kelva68DeathSlam;
// The point he picks an object up from: 1.6 beside it along its own x axis (3.2 for the hydro
// tank), on the side nearer him; farSide tells the side against that axis.
xmathVector kelva68HoldPoint(const LEVEL_OBJECT* boss, const LEVEL_OBJECT* object, bool* farSide);
// A blow while he carries the crate: it flies 2.0 ahead of him.
void kelva68ThrowCarriedCrate(LEVEL_OBJECT* boss);
// The boss's frame: the carried crate in his hands and his room, the long-range flags.
void kelva68CratesFrame(LEVEL_OBJECT* boss);
// The tank's frame after its hoists moved: the smoke, the beacons and the alarm while it comes
// down, and what its arrival changes; the stop ends the effects (the battle's end).
void kelva68LoweringEffects(LEVEL_OBJECT* boss);
void kelva68LoweringStop();

// The tank front box's test of a point.
bool kelva68InTankBox(const xmathVector& p);
// A tank hit from the hitter (the boss or the hero).
void kelva68SmashTank(LEVEL_OBJECT* hitter);
// The boss's own damage rule: answers the damage applied (0 when it would kill).
float kelva68Damage(LEVEL_OBJECT* boss, LEVEL_OBJECT* attacker);
bool Kelvamorr_IsBoss(const LEVEL_OBJECT* object);
bool Kelvamorr_IsInLoopState(const LEVEL_OBJECT* object);
// The crate thrown at the target: the hero's predicted position when he stands 2.0 to 10.0 in
// front, else 10.0 ahead.
xmathVector kelva68CrateTarget(LEVEL_OBJECT* boss);

#define KELVAMORR_CALLBACKS(X)       \
  X(Init, kelvaInit)                 \
  X(Pre, kelvaPreUpdate)             \
  X(Destroy, kelvaDestroy)           \
  X(Hit, kelvaHit)                   \
  X(Override, kelvaStrikeCheck)      \
  X(HeroQuery, kelvaStrikeState)     \
  X(Grab, kelvaGrab)                 \
  X(State, kelvaWalkInEnter)         \
  X(State, kelvaGrabHeroEnter)       \
  X(State, kelvaGrabLiftEnter)       \
  X(State, kelvaCarryEnter)          \
  X(State, kelvaCarryUpdate)         \
  X(State, kelvaSlamEnter)           \
  X(State, kelvaThrowHeroEnter)      \
  X(State, kelvaLetGoEnter)          \
  X(State, kelvaLetGoUpdate)         \
  X(State, kelvaHeldEnter)           \
  X(State, kelvaHeldUpdate)          \
  X(State, kelvaDrivenEnter)         \
  X(State, kelvaDrivenUpdate)        \
  X(State, kelvaImpactEnter)         \
  X(State, kelvaBehindEnter)         \
  X(State, kelvaReleaseExit)         \
  X(State, kelvaPartnerEnter)        \
  X(State, kelvaPartnerUpdate)       \
  X(State, kelvaPartnerExit)         \
  X(State, kelvaDefeatExit)          \
  X(State, kelvaTruckFaceUpdate)     \
  X(State, kelvaTruckDashEnter)      \
  X(State, kelvaTruckDashExit)       \
  X(Condition, kelvaGrabHeroFailed)  \
  X(Condition, kelvaAtCarryTarget)   \
  X(Condition, kelvaDriveWall)       \
  X(Condition, kelvaDriveLow)        \
  X(Condition, kelvaNotHeld)         \
  X(Condition, kelvaFacesRunTo)      \
  X(State, kelvaIdleEnter)           \
  X(State, kelvaRoarEnter)           \
  X(State, kelvaRoarExit)            \
  X(State, kelvaTurnToHero)          \
  X(State, kelvaWalkInUpdate)        \
  X(State, kelvaRushEnter)           \
  X(State, kelvaRushUpdate)          \
  X(State, kelvaOpenEnter)           \
  X(State, kelvaOpenExit)            \
  X(State, kelvaSwipeEnter)          \
  X(State, kelvaSwipeUpdate)         \
  X(State, kelvaLeapEnter)           \
  X(State, kelvaLeapUpdate)          \
  X(State, kelvaLeapExit)            \
  X(State, kelvaTauntEnter)          \
  X(State, kelvaTruckRunEnter)       \
  X(State, kelvaTruckRunUpdate)      \
  X(State, kelvaTipUpdate)           \
  X(State, kelvaTipExit)             \
  X(State, kelvaPickUpEnter)         \
  X(State, kelvaHoldUpdate)          \
  X(State, kelvaSwingUpdate)         \
  X(State, kelvaKnockDownEnter)      \
  X(Condition, kelvaRoarDue)         \
  X(Condition, kelvaTrucksDue)       \
  X(Condition, kelvaApproachDue)     \
  X(Condition, kelvaLeapDue)         \
  X(Condition, kelvaHeroWithin7)     \
  X(Condition, kelvaIdleDue)         \
  X(Condition, kelvaRushDone)        \
  X(Condition, kelvaAheadClear)      \
  X(Condition, kelvaHeroFacesWithin) \
  X(Condition, kelvaIsPhase2)        \
  X(Condition, kelvaAtTipSpot)       \
  X(Condition, kelvaTruckDone)       \
  X(Condition, kelvaFacesHero)       \
  X(Condition, kelvaHeroWasNear)     \
  X(Condition, kelvaBarrelLanded)    \
  X(Condition, kelvaFalling)         \
  X(Condition, kelvaLanded)

#define KELVAMORR68_CALLBACKS(X)      \
  X(Init, kelva68Init)                \
  X(Pre, kelva68PreUpdate)            \
  X(Destroy, kelva68Destroy)          \
  X(Hit, kelva68Hit)                  \
  X(Override, kelva68StrikeCheck)     \
  X(HeroQuery, kelva68StrikeState)    \
  X(State, kelva68TurnToTarget)       \
  X(State, kelva68StanceEnter)        \
  X(State, kelva68StalkEnter)         \
  X(State, kelva68AttackStart)        \
  X(State, kelva68HeavyUpdate)        \
  X(State, kelva68DrivenEnter)        \
  X(State, kelva68DrivenUpdate)       \
  X(State, kelva68TankHitEnter)       \
  X(State, kelva68TankHitExit)        \
  X(State, kelva68DeathWalkUpdate)    \
  X(State, kelva68CrateFetchUpdate)   \
  X(State, kelva68CrateThrowEnter)    \
  X(State, kelva68DazedEnter)         \
  X(Condition, kelva68CanLeap)        \
  X(Condition, kelva68CanCharge)      \
  X(Condition, kelva68CanRun)         \
  X(Condition, kelva68KindLeap)       \
  X(Condition, kelva68KindCharge)     \
  X(Condition, kelva68KindRun)        \
  X(Condition, kelva68TargetWithin4)  \
  X(Condition, kelva68TargetWithin1_3) \
  X(Condition, kelva68TargetBeyond5)  \
  X(Condition, kelva68CrateDue)       \
  X(Condition, kelva68CrateGone)      \
  X(Condition, kelva68Killed)         \
  X(Condition, kelva68WalkDone)       \
  KELVAMORR68_STRIKE_CALLBACKS(X)     \
  KELVAMORR68_ATTACK_CALLBACKS(X)     \
  KELVAMORR68_CRATE_CALLBACKS(X)

// The strikes' callbacks.
#define KELVAMORR68_STRIKE_CALLBACKS(X) \
  X(State, kelva68HeldEnter)            \
  X(State, kelva68ImpactEnter)          \
  X(State, kelva68RearUpdate)           \
  X(State, kelva68RearLetGoEnter)       \
  X(State, kelva68ReleaseExit)          \
  X(State, kelva68FinishEnter)          \
  X(State, kelva68FinishUpdate)         \
  X(Condition, kelva68DriveLow)         \
  X(Condition, kelva68DriveHigh)

// The attacks' callbacks.
#define KELVAMORR68_ATTACK_CALLBACKS(X)   \
  X(State, kelva68StalkUpdate)            \
  X(State, kelva68SwipeEnter)             \
  X(State, kelva68LeapEnter)              \
  X(State, kelva68LeapUpdate)             \
  X(State, kelva68LeapLandEnter)          \
  X(State, kelva68LeapLandUpdate)         \
  X(State, kelva68ChargeEnter)            \
  X(State, kelva68ChargeGrabEnter)        \
  X(State, kelva68ChargeGrabUpdate)       \
  X(State, kelva68RunEnter)               \
  X(State, kelva68RunExit)                \
  X(State, kelva68GrabHoldEnter)          \
  X(State, kelva68GrabLiftEnter)          \
  X(State, kelva68GrabWalkUpdate)         \
  X(State, kelva68GrabTurnUpdate)         \
  X(State, kelva68GrabSlamEnter)          \
  X(State, kelva68GrabThrowEnter)         \
  X(State, kelva68GrabLetGoEnter)         \
  X(State, kelva68GrabLetGoUpdate)        \
  X(Condition, kelva68HeavyDue)           \
  X(Condition, kelva68HeavyTaunt)         \
  X(Condition, kelva68GrabDue)            \
  X(Condition, kelva68LeapMissed)         \
  X(Condition, kelva68ChargeBlocked)      \
  X(Condition, kelva68TargetWithin1)      \
  X(Condition, kelva68NotHolding)         \
  X(Condition, kelva68HoldDone)           \
  X(Condition, kelva68AtThrowPoint)       \
  X(Condition, kelva68FacesThrowTarget)

// The crates', the death walk's and the lowering's callbacks.
#define KELVAMORR68_CRATE_CALLBACKS(X)    \
  X(State, kelva68CrateFetchEnter)        \
  X(State, kelva68CrateApproachEnter)     \
  X(State, kelva68CrateApproachUpdate)    \
  X(State, kelva68CratePickUpEnter)       \
  X(State, kelva68CrateHoldUpdate)        \
  X(State, kelva68DeathStaggerEnter)      \
  X(State, kelva68DeathSlamEnter)         \
  X(Condition, kelva68CrateLost)          \
  X(Condition, kelva68AtHoldPoint)        \
  X(Condition, kelva68AwayFromHoldPoint)  \
  X(Condition, kelva68FacesCrate)         \
  X(Condition, kelva68NoWalkPoint)

enum KELVAMORR_CALLBACK : uint16_t {
  KELVAMORR_CB_FIRST_ = DRULMAK_CB_END_ - 1,  // the entries follow the ice-cavern creature's
#define KELVAMORR_CB_ENUM(kind, fn) C_##fn,
  KELVAMORR_CALLBACKS(KELVAMORR_CB_ENUM) KELVAMORR68_CALLBACKS(KELVAMORR_CB_ENUM)
#undef KELVAMORR_CB_ENUM
  KELVAMORR_CB_END_
};
#ifndef STATEAI_DECLARE_Destroy
#define STATEAI_DECLARE_Destroy(fn) void fn(LEVEL_OBJECT* character);
#endif
#ifndef STATEAI_DECLARE_HeroQuery
#define STATEAI_DECLARE_HeroQuery(fn) const CONTROL_STATE* fn(LEVEL_OBJECT* character, const CONTROL_TRANSITION* t);
#endif
#define KELVAMORR_DECLARE(kind, fn) STATEAI_DECLARE_##kind(fn)
KELVAMORR_CALLBACKS(KELVAMORR_DECLARE)
KELVAMORR68_CALLBACKS(KELVAMORR_DECLARE)
#undef KELVAMORR_DECLARE
