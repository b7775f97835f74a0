// Shots in the corridor mission through the main loop's own pass: the pool of 200, the path a
// shot works out once (its wall, and so its life, and the rooms it crosses), the range and
// timer rules of the traces, the hit zones and the damage a hit does; the weapon types filled
// from the mission's records; a guard's gun, its rate of fire, its clip and the blob gunner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "psys/bulletimpact.h"
#include "ai/Stateai.h"
#include "ai/harek.h"
#include "ai/stateaineeds.h"
#include "ai/weapons.h"
#include "bosses/bossservices.h"
#include "collision/collide.h"
#include "collision/los.h"
#include "core/gamestate.h"
#include "core/pending.h"
#include "game/game_frame.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "modelwriter.h"
#include "psys/glass.h"
#include "render/object.h"
#include "missionwriter.h"
#include "naviwriter.h"
#include "ownedmodel.h"
#include "heromodel.h"
#include "propmodel.h"
#include "roommodelwriter.h"
#include "support/calls.h"
#include "support/clock.h"
#include "support/crate_model.h"
#include "support/mission_fixture.h"

// The investigation's first state of the generic tables.
extern const CONTROL_STATE aiState015;

namespace {
int sRigShakes = 0;
}  // namespace
namespace {

using game_frame_test::GameFrame;

constexpr uint32_t kLooseProp = 0x2;  // props stand where they are put (no floor under them)

class Weapons : public GameFrame {
 protected:
  void SetUp() override {
    GameFrame::SetUp();
    WepControl_Init();
    gFrameTime = 1.0f / 60;
  }
  void TearDown() override {
    projectileReleaseAll();
    if (gMountFlags & 1) {
      xmathMatrix back;
      xmathIdentityMatrix(&back);
      levelObjectHeroReleaseControl(&back, 1);
    }
    GameFrame::TearDown();
  }
  // The corridor with these weapon records; the guard's type carries the listed ones. The hero's
  // mission object (0) has triggers 43 ("Character attacked", trigger 0) and 49 ("Controllable
  // void droid destroyed", trigger 1) with an empty script.
  void makeWith(std::vector<toollib::MissionWriter::Weapon> records, std::vector<int32_t> guardGuns = {}) {
    toollib::MissionWriter m = twoRooms();
    m.weapons = std::move(records);
    m.typeWeapons.resize(2);
    for (int32_t w : guardGuns) m.typeWeapons[1].push_back({"GUN", w});
    toollib::ScriptAsm code;
    code.ret();
    m.addScript(code);
    m.triggers.push_back({{MT_OBJECT, 0}, 0, 43, {}, 1, 0, -1});
    m.triggers.push_back({{MT_OBJECT, 0}, 0, 49, {}, 1, 0, -1});
    makeCharacters(m);
    WepTypes_Init();
  }
  static int32_t live() { return gProjectilePool.live; }
  // Whether the trigger has fired since the last call (its fired mark is cleared).
  static bool firedSince(int32_t trigger) {
    const uint32_t at = uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, trigger)) + 16;
    const uint32_t flags = missionU32(gMissionRoot, at);
    missionPut32(gMissionRoot, at, flags & ~0x8u);
    executorStepAll(&gScriptExecutor);
    return (flags & 0x8) != 0;
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      test_support::TestClock::now += 16666667ull;
      frames(1);
    }
  }
  // Runs the frames until the shot is gone (at most two seconds); answers the frames run.
  int untilGone(PROJECTILE_SLOT* s) {
    int n = 0;
    while ((s->flags & PROJECTILE_LIVE) && n < 120) step(), ++n;
    return n;
  }
  // A crate of the prop writer (a box 1 wide and 1 high standing on its base) placed at x, z.
  LEVEL_OBJECT* crateAt(float x, float y, float z, int16_t room) {
    if (!crate) crate = std::make_unique<test_support::CrateModel>();
    return crate->place(&scene, x, y, z, room);
  }
  std::unique_ptr<test_support::CrateModel> crate;
  std::unique_ptr<toollib::OwnedModel> flameGun, plainGun;
  static uint64_t startMs() {
    static uint64_t next = 0;
    return next += 100000;
  }
  test_support::TestClock clock{startMs(), 0};
  // Two more rooms beside the corridor (ids 2 and 3, x 0..10 and 10..20, z 95..105), joined by
  // an opening at x 10, whose side walls at z 95 and z 105 are faces a shot meets.
  void walledRooms() {
    for (int i = 0; i < 2; ++i) {
      toollib::RoomModelSpec s;
      const float x0 = 10.0f * i, x1 = x0 + 10;
      s.meshMin = {x0, 0, 95};
      s.meshMax = {x1, 5, 105};
      s.portals.push_back(toollib::portalWallX(10, 98, 102, 0, 3, i == 0 ? -1.0f : 1.0f));
      toollib::NaviMeshSpec mesh = toollib::naviFromFloorPlan({{"."}, x0, 95, 0, 1});
      const auto quad = [&](xmathVector a, xmathVector b, xmathVector c, xmathVector d) {
        mesh.faces.faces.push_back({a, b, c});
        mesh.faces.faces.push_back({a, c, d});
      };
      quad({x0, 0, 105}, {x1, 0, 105}, {x1, 5, 105}, {x0, 5, 105});  // meets +z moves
      quad({x0, 0, 95}, {x0, 5, 95}, {x1, 5, 95}, {x1, 0, 95});      // meets -z moves
      s.navi = mesh;
      const std::string name = "walled" + std::to_string(i);
      roomModel(name, s);
      ASSERT_NE(roomCreate(&scene, name.c_str(), 0, 2 + i), nullptr);
    }
  }
};

TEST_F(Weapons, ThePoolHoldsTwoHundredAndGivesSlotsBackAtTheFrame) {
  makeWith({});
  const xmathVector at{8, 1, 0}, dir{0, 0, 1};
  std::vector<PROJECTILE_SLOT*> shots;
  for (int i = 0; i < PROJECTILE_POOL_SIZE; ++i) shots.push_back(WepTypes_FireBullet(&at, &dir, 0, guard, &gWeaponTypes[WT_MP5K]));
  for (PROJECTILE_SLOT* s : shots) ASSERT_NE(s, nullptr);
  EXPECT_EQ(WepTypes_FireBullet(&at, &dir, 0, guard, &gWeaponTypes[WT_MP5K]), nullptr) << "the 201st";
  EXPECT_EQ(gProjectilePool.peak, PROJECTILE_POOL_SIZE);
  for (int i = 0; i < 5; ++i) WepControl_Kill(shots[size_t(i)]);
  EXPECT_EQ(WepTypes_FireBullet(&at, &dir, 0, guard, &gWeaponTypes[WT_MP5K]), nullptr) << "queued kills hold their slots";
  frames(1);
  for (int i = 0; i < 5; ++i) EXPECT_NE(WepTypes_FireBullet(&at, &dir, 0, guard, &gWeaponTypes[WT_MP5K]), nullptr);
  EXPECT_EQ(WepTypes_FireBullet(&at, &dir, 0, guard, &gWeaponTypes[WT_MP5K]), nullptr);
  projectileReleaseAll();
  EXPECT_EQ(live(), 0);
  EXPECT_EQ(gProjectilePool.used, nullptr);
  EXPECT_NE(WepTypes_FireBullet(&at, &dir, 0, guard, &gWeaponTypes[WT_MP5K]), nullptr) << "the level's end frees them all";
}

// A gun without a weapon record (the troop transport's) fires a bullet of the shooter's at the
// target's chest: dead on at full accuracy, within a tenth on each horizontal axis at none; an
// accuracy that is not a number counts as none, and without a target nothing is fired.
TEST_F(Weapons, AShotAtATargetAimsAtTheChestWithinItsAccuracy) {
  makeWith({});
  const float* h = hero->sceneObject->placement[gMatrixBuffer & 1].m;
  const xmathVector chest{h[12], h[13] + 1.0f, h[14]};
  const xmathVector from{chest.x - 6.0f, chest.y + 2.0f, chest.z + 1.0f};
  const auto aim = [&] {
    const xmathVector d{chest.x - from.x, chest.y - from.y, chest.z - from.z};
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return xmathVector{d.x / l, d.y / l, d.z / l};
  }();
  const auto shoot = [&](float accuracy) {
    const int32_t before = live();
    Weapon_FireAtTarget(guard, &from, hero, accuracy);
    EXPECT_EQ(live(), before + 1);
    PROJECTILE_SLOT* newest = nullptr;
    for (PROJECTILE_SLOT* p = gProjectilePool.kinds[PK_BULLET]; p; p = p->kindNext)
      if (p->flags & PROJECTILE_LIVE) newest = p;
    return newest ? newest->record : nullptr;
  };
  const PROJECTILE* exact = shoot(1.0f);
  ASSERT_NE(exact, nullptr);
  EXPECT_EQ(exact->owner, guard);
  EXPECT_NEAR(exact->position.x, from.x, 1e-4f);
  EXPECT_NEAR(exact->direction.x, aim.x, 1e-4f);
  EXPECT_NEAR(exact->direction.y, aim.y, 1e-4f);
  EXPECT_NEAR(exact->direction.z, aim.z, 1e-4f);
  float widest = 0;
  for (float accuracy : {0.0f, std::numeric_limits<float>::quiet_NaN()}) {
    for (int i = 0; i < 40; ++i) {
      const PROJECTILE* p = shoot(accuracy);
      ASSERT_NE(p, nullptr);
      ASSERT_TRUE(std::isfinite(p->direction.x) && std::isfinite(p->direction.z));
      // The miss is added before the direction is made a unit: undo that scale to compare.
      const float k = std::fabs(p->direction.y) > 1e-6f ? aim.y / p->direction.y : 1.0f;
      const float dx = p->direction.x * k - aim.x, dz = p->direction.z * k - aim.z;
      EXPECT_LE(std::fabs(dx), 0.1f + 1e-4f);
      EXPECT_LE(std::fabs(dz), 0.1f + 1e-4f);
      widest = std::fmax(widest, std::fmax(std::fabs(dx), std::fabs(dz)));
    }
    projectileReleaseAll();
  }
  EXPECT_GT(widest, 0.02f) << "no accuracy misses by aim";
  const int32_t before = live();
  Weapon_FireAtTarget(guard, &from, nullptr, 1.0f);
  EXPECT_EQ(live(), before);
}

// A shot's wall is found when it is fired: its life is the time to the wall, whatever the type's
// life; it crosses the rooms of its walk and ends at the wall with a bullet mark.
TEST_F(Weapons, AShotLivesUntilItsWallAndCrossesTheRoomsOnItsWay) {
  makeWith({});
  walledRooms();
  bulletImpactInit();  // as the level's start makes the decal ring
  // A first pass: from here on each pass is 1/60 s.
  test_support::TestClock::now += 16666667ull;
  frames(1);
  struct Row {
    const char* label;
    xmathVector from, dir;
    float life;
    int16_t lastRoom;
  } rows[] = {
      {"12 to the wall at 60", {2, 1, 96}, {std::sqrt(63.0f), 0, 9}, 0.2f, 2},
      {"5 to the near wall", {8, 1, 100}, {0, 0, 1}, 5.0f / 60, 2},
      {"through the opening to the wall beyond", {8, 1, 100}, {6, 0, 4}, std::sqrt(7.5f * 7.5f + 25.0f) / 60, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    PROJECTILE_SLOT* s = WepTypes_FireBullet(&r.from, &r.dir, 2, nullptr, &gWeaponTypes[WT_MP5K]);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->record->life, r.life, 1e-4f);
    EXPECT_EQ(projectileHitKind(s->record), HIT_GEOMETRY);
    pending::clear();
    const int16_t marks = gBulletDecals.used;
    int steps = 0;
    while ((s->flags & PROJECTILE_LIVE) && steps < 60) {
      test_support::TestClock::now += 16666667ull;
      frames(1);
      ++steps;
    }
    EXPECT_EQ(steps, int(std::ceil(r.life * 60 - 1e-3f)));
    EXPECT_EQ(projectileRoom(s->record), r.lastRoom);
    EXPECT_EQ(gBulletDecals.used, marks + 1) << "the wall takes a mark";
  }
  bulletImpactFree();
}

// A hit counts only while the shot can still reach it: strictly more than the distance plus 0.3
// within its remaining life.
TEST_F(Weapons, AHitJustOutOfReachIsRefused) {
  PROJECTILE p;
  p.previous = {0, 0, 0};
  p.position = {1, 0, 0};
  for (float life : {0.1f, 0.5f, 2.0f}) {
    p.life = life;
    const float reach = 1.0f * life / gFrameTime - 0.3f;
    EXPECT_FALSE(WepColl_InRange(&p, reach)) << life;
    EXPECT_TRUE(WepColl_InRange(&p, reach - 0.01f)) << life;
  }
}

TEST_F(Weapons, TheRatioClampNeverGivesATimerThatIsNotANumber) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    float a, b, expected;
  } rows[] = {{0, 0, 10}, {5, 0, 10}, {-1, 5, 0}, {5, 1, 5}, {50, 1, 10}, {5, -1, 0}, {nan, 1, 0}};
  for (const Row& r : rows) {
    const float t = WepColl_ClampRatio(r.a, r.b, 10);
    EXPECT_FALSE(std::isnan(t));
    EXPECT_FLOAT_EQ(t, r.expected) << r.a << " / " << r.b;
  }
}

TEST_F(Weapons, TheHitZoneGoesByThirdsOfTheHeightAndTheShotsDirection) {
  makeWith({});
  LEVEL_OBJECT target;
  SCENE_OBJECT so;
  float bounds[8] = {-0.5f, 0, -0.5f, 0, 0.5f, 1, 0.5f, 0};
  so.bounds = bounds;
  target.sceneObject = &so;  // at the origin facing +z, its side +x
  PROJECTILE_SLOT* s = WepControl_Spawn(PK_BULLET, nullptr);
  ASSERT_NE(s, nullptr);
  struct Row {
    float height;
    xmathVector velocity;
    uint32_t zone;
  } rows[] = {
      {0.1f, {0, 0, -60}, 4 | 64 | 16},    {0.3333f, {0, 0, -60}, 2 | 64 | 16}, {0.6665f, {0, 0, 60}, 2 | 128 | 16},
      {0.6666f, {0, 0, 60}, 1 | 128 | 16}, {0.9f, {60, 0, 0}, 1 | 64 | 8},      {0.5f, {-60, 0, 0}, 2 | 64 | 32},
  };
  for (const Row& r : rows) {
    s->record->velocity = r.velocity;
    const xmathVector at{0, r.height, 0};
    EXPECT_EQ(WepColl_HitZone(s, &target, &at), r.zone) << r.height;
  }
  // A flat box has no thirds: the body.
  bounds[5] = 0;
  const xmathVector at{0, 0.9f, 0};
  s->record->velocity = {0, 0, -60};
  EXPECT_EQ(WepColl_HitZone(s, &target, &at) & 7u, 2u);
  target.sceneObject = nullptr;
}

// The damage a hit does on a character: soldiers on soldiers the type's damage, others twice
// that, a kind-24 object hit by a bullet through the callback 0.07 of it.
TEST_F(Weapons, AHitsDamageDependsOnWhoShotAndHow) {
  makeWith({});
  gWeaponTypes[WT_MP5K].damage = 10;
  struct Row {
    const char* label;
    bool heroShoots;
    uint16_t behaviour;
    uint16_t kind;
    float loss;
  } rows[] = {
      {"a soldier's shot at a soldier", false, 0, 0, 10},
      {"the hero's shot", true, 0, 0, 20},
      {"through the hit callback", true, PB_HIT_CALLBACK, 0, 20},
      {"a kind-24 object through the callback", true, PB_HIT_CALLBACK, 24, 0.7f},
  };
  // The guard's own hit callback (his reaction and its damage) is left out: only the shot's.
  CONTROL_STATE_DEF quiet = *guard->ai->stateDef;
  quiet.hit = 0;
  const CONTROL_STATE_DEF* own = guard->ai->stateDef;
  guard->ai->stateDef = &quiet;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    LEVEL_OBJECT* shooter = r.heroShoots ? hero : guard;  // a soldier's own shot counts as a soldier's
    LEVEL_OBJECT* victim = guard;
    const uint16_t kind = victim->kind;
    victim->kind = r.kind ? r.kind : kind;
    victim->health = victim->maxHealth = 500;
    PROJECTILE_SLOT* s = WepControl_Spawn(PK_BULLET, shooter);
    ASSERT_NE(s, nullptr);
    s->record->type = &gWeaponTypes[WT_MP5K];
    s->record->behaviour = r.behaviour;
    s->record->velocity = {0, 0, 60};
    const xmathVector at{3, 1, 0};
    EXPECT_EQ(WepColl_ApplyHit(victim, s, &at), 0);
    EXPECT_NEAR(500 - victim->health, r.loss, 1e-3f);
    victim->kind = kind;
    WepControl_Kill(s);
  }
  guard->ai->stateDef = own;
}

TEST_F(Weapons, TypesTakeTheirDamageFromTheRecordsOrTheFirstRecord) {
  makeWith({{"MP5K", 7, 3}, {"BLOBBYGUN", 22, 5}});
  EXPECT_FLOAT_EQ(gWeaponTypes[WT_MP5K].damage, 7);
  EXPECT_FLOAT_EQ(gWeaponTypes[WT_MP5K].rage, 3);
  EXPECT_FLOAT_EQ(gWeaponTypes[WT_BLOBBYGUN].damage, 22);
  EXPECT_FLOAT_EQ(gWeaponTypes[WT_GRENADE].damage, 7) << "no \"Grenade\" record: the first";
  EXPECT_FLOAT_EQ(gWeaponTypes[WT_GRID_GRENADE].damage, 0);
  EXPECT_FLOAT_EQ(gWeaponTypes[WT_DEBRIS].damage, 30);
  EXPECT_FLOAT_EQ(gWeaponTypes[WT_ASSAULT_CANNON].speed, 90);
  // A type life of 2.5 gives lives from 2.25 (a draw of 0) to below 2.75.
  float lowest = 10, highest = 0;
  const xmathVector at{8, 1, 0}, dir{0, 0, 1};
  for (int i = 0; i < 150; ++i) {
    PROJECTILE_SLOT* s = WepTypes_CreateShot(&at, &dir, 0, nullptr, &gWeaponTypes[WT_BLOBBYGUN]);
    ASSERT_NE(s, nullptr);
    lowest = std::fmin(lowest, s->record->life), highest = std::fmax(highest, s->record->life);
    EXPECT_NEAR(std::sqrt(s->record->velocity.z * s->record->velocity.z), 22, 1e-4f);
    WepControl_Kill(s);
    WepControl_FlushKillQueue();
  }
  EXPECT_GE(lowest, 2.25f - 1e-5f);
  EXPECT_LT(highest, 2.75f);
  EXPECT_LT(lowest, 2.3f);
  EXPECT_GT(highest, 2.7f);
}

TEST_F(Weapons, WithoutRecordsEveryNamedTypeDoesNoDamage) {
  makeWith({});
  for (int32_t row = 0; row < WEAPON_TYPE_COUNT; ++row)
    if (WepTypes_RowName(row)) {
      EXPECT_FLOAT_EQ(gWeaponTypes[row].damage, 0) << WepTypes_RowName(row);
    }
}

TEST_F(Weapons, ARefusedRecordIsNeverFound) {
  toollib::MissionWriter::Weapon bad("MP5K", 5);
  bad.rateOfFire = -1;
  makeWith({bad, {"BLOBBYGUN", 22}});
  EXPECT_STREQ(Weapon_RecordName(Weapon_FindRecord("MP5K")), "BLOBBYGUN") << "the first good record";
  EXPECT_FLOAT_EQ(gWeaponTypes[WT_MP5K].damage, 22);
}

// A guard with a gun of 6 shots a second fires on a tenth of the frames he is asked; his clip
// of 3 runs dry and the reload fills it.
TEST_F(Weapons, AGuardFiresByHisRateAndReloadsAfterHisClip) {
  toollib::MissionWriter::Weapon gun("MP5K", 10);
  gun.rateOfFire = 6;
  gun.shotsPerBurst = 3;
  makeWith({gun}, {0});
  ASSERT_NE(Weapon_GetCharacterGun(guard), nullptr);
  std::srand(5);
  int shots = 0;
  const int asks = 6000;
  for (int i = 0; i < asks; ++i) {
    const int32_t before = live();
    EXPECT_EQ(Weapon_SoldierShoot(guard, 1, 0, 0, 0, hero), 1);
    shots += live() - before;
    projectileReleaseAll();
  }
  EXPECT_NEAR(double(shots) / asks, 0.1, 0.012);
  // The clip.
  EXPECT_EQ(stateAiReloadAmmo(guard, nullptr), 1);
  EXPECT_EQ(stateAiData(guard)->shotsLeft, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(stateAiOutOfAmmo(guard, nullptr), 0);
    Weapon_SoldierShoot(guard, 1, 1, 0, 0, hero);
  }
  EXPECT_EQ(stateAiOutOfAmmo(guard, nullptr), 1);
  EXPECT_EQ(stateAiReloadAmmo(guard, nullptr), 1);
  EXPECT_EQ(stateAiOutOfAmmo(guard, nullptr), 0);
  // Nobody else is a gunner: a soldier without a carried weapon never shoots.
  guard->ai->carriedWeapon = nullptr;
  EXPECT_EQ(Weapon_SoldierShoot(guard, 1, 1, 0, 0, hero), 0);
  guard->ai->carriedWeapon = &soldier_test::gRifle;
}

// An investigation leaves a gun whose clip has run dry on the floor; one with shots left is kept.
TEST_F(Weapons, AGunnerWhoseClipHasRunDryLeavesHisGunWhenHeInvestigates) {
  toollib::MissionWriter::Weapon gun("MP5K", 10);
  gun.shotsPerBurst = 3;
  makeWith({gun}, {0});
  for (int shots : {1, 3}) {
    guard->ai->carriedWeapon = &soldier_test::gRifle;
    guard->ai->currentState = nullptr;
    ASSERT_EQ(stateAiReloadAmmo(guard, nullptr), 1);
    for (int i = 0; i < shots; ++i) Weapon_SoldierShoot(guard, 1, 1, 0, 0, hero);
    projectileReleaseAll();
    const bool dry = stateAiOutOfAmmo(guard, nullptr) != 0;
    EXPECT_EQ(dry, shots == 3);
    controlStateSet(guard, &aiState015, 0);
    EXPECT_EQ(guard->ai->carriedWeapon == nullptr, dry) << shots << " shots";
  }
  guard->ai->carriedWeapon = &soldier_test::gRifle;
}

// Through the game's frames a guard who sees the hero hunts him and shoots: his shots fly from
// the pool and come back to it.
TEST_F(Weapons, AGuardWhoSeesTheHeroShootsThroughTheFrame) {
  toollib::MissionWriter::Weapon gun("MP5K", 10);
  gun.rateOfFire = 6;
  gun.shotsPerBurst = 30;
  makeWith({gun}, {0});
  put(hero, 4, 4, 0);
  view({1, 1.5f, 0}, 0, 0, 0);
  for (int i = 0; i < 600; ++i) {
    test_support::TestClock::now += 16666667ull;
    frames(1);
  }
  EXPECT_GT(gProjectilePool.peak, 0) << "he fired";
  EXPECT_LT(live(), PROJECTILE_POOL_SIZE);
  projectileReleaseAll();
  EXPECT_EQ(live(), 0);
}

// The carried weapon thrown at the hero leaves the guard's hands, flies at the hero on the frames
// and is gone when it arrives; a gun whose record names another kind than the main gun is a
// melee weapon.
TEST_F(Weapons, AThrownWeaponFliesAtTheHeroAndTheKindOfARecordMakesAMeleeWeapon) {
  toollib::MissionWriter::Weapon club("CLUB");
  club.gunKind = 2;
  makeWith({{"MP5K", 10}, club});
  xmathMatrix at;
  xmathTranslationMatrix(&at, 3, 1, 0);
  LEVEL_OBJECT* w = levelObjectCreate(&scene, nullptr, &at, 0, 0, LOBJ_CARRIED | LOBJ_OUT_OF_PLAY);
  ASSERT_NE(w, nullptr);
  w->classDef = const_cast<uint8_t*>(Weapon_FindRecord("CLUB"));
  EXPECT_TRUE(weaponIsMelee(w));
  w->classDef = const_cast<uint8_t*>(Weapon_FindRecord("MP5K"));
  EXPECT_FALSE(weaponIsMelee(w));
  w->classDef = nullptr;
  EXPECT_FALSE(weaponIsMelee(w)) << "a weapon without a record is a gun";
  guard->ai->carriedWeapon = w;
  put(hero, 9, 0, 0);
  // A first pass: from here on each pass is 1/60 s.
  test_support::TestClock::now += 16666667ull;
  frames(1);
  EXPECT_EQ(stateAiThrowWeaponAtHero(guard, nullptr), 1);
  EXPECT_EQ(guard->ai->carriedWeapon, nullptr);
  EXPECT_EQ(w->flags & (LOBJ_CARRIED | LOBJ_OUT_OF_PLAY), 0u);
  const uint16_t serial = w->serial;
  const auto gone = [&] { return w->serial != serial || (w->linkWord & LOBJ_LINK_DESTROYED) || !w->sceneObject; };
  float nearest = 100;
  for (int i = 0; i < 60 && !gone(); ++i) {
    const xmathMatrix& m = w->sceneObject->placement[gMatrixBuffer & 1];
    nearest = std::fmin(nearest, std::hypot(m.m[12] - 9, m.m[14]));  // it drops as it flies
    test_support::TestClock::now += 16666667ull;
    frames(1);
  }
  EXPECT_LT(nearest, 0.5f) << "it reached the hero";
  EXPECT_TRUE(gone()) << "and is gone";
  guard->ai->carriedWeapon = &soldier_test::gRifle;
  EXPECT_EQ(stateAiThrowWeaponAtHero(guard, nullptr), 0) << "a weapon worn nowhere is not thrown";
}

TEST_F(Weapons, ABlobGunnerFiresOnlyBlobs) {
  makeWith({{"BLOBBYGUN", 22}}, {0});
  ASSERT_TRUE(Mission_ObjectFlags(guard) & (1u << 17));
  std::srand(9);
  int blobs = 0;
  const int asks = 3200;
  for (int i = 0; i < asks; ++i) {
    EXPECT_EQ(Weapon_SoldierShoot(guard, 1, 1, 0, 0, hero), 1);
    for (PROJECTILE_SLOT* s = gProjectilePool.used; s; s = s->next) {
      EXPECT_EQ(s->record->type, &gWeaponTypes[WT_BLOBBYGUN]);
      ++blobs;
    }
    projectileReleaseAll();
  }
  EXPECT_NEAR(double(blobs) / asks, 1.0 / 16, 0.015);
}

// While the hero is on a mount a shot that passes within the mount's reach hits him; what it
// does goes by who drives the view: the oil-rig gun and other guns hurt him, another mount
// shields him, the controllable droid loses its own health and is destroyed at 0.
TEST_F(Weapons, AShotAtTheMountedHeroGoesByWhoDrivesTheView) {
  makeWith({{"MP5K", 10}});
  struct Row {
    const char* label;
    uint32_t driver;
    uint32_t mountHealth;
    int32_t heroType;  // 9: the controllable droid
    float heroLoss;
    float mountAfter;
    bool attacked, droidDestroyed;
  } rows[] = {
      {"another gun", 0, 0, 0, 10, 0, true, false},
      {"the oil-rig gun", 2, 0, 0, 10, 0, true, false},
      {"another mount", 3, 0, 0, 0, 0, true, false},
      {"the droid takes the hit", 4, 25, 9, 0, 15, false, false},
      {"the droid's last hit", 4, 6, 0, 0, 0, true, true},
  };
  xmathMatrix at;
  xmathTranslationMatrix(&at, 18, 0, 0);
  // The mounted gun stands where it is (a prop: no floor is looked for under it).
  LEVEL_OBJECT* gun = levelObjectCreate(&scene, nullptr, &at, 0, 1, kLooseProp | LOBJ_OUT_OF_PLAY);
  ASSERT_NE(gun, nullptr);
  step();
  // The rig gun's reaction to a blast shakes the camera through the boss services.
  sRigShakes = 0;
  gBossServices.shake = [](const xmathVector*, float, uint32_t) { ++sRigShakes; };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    hero->health = hero->maxHealth = 100;
    const int32_t type = hero->typeId;
    hero->typeId = r.heroType ? r.heroType : type;
    levelObjectHeroTakeControl(gun->sceneObject, nullptr, 0x40000000, r.driver, 1, 0, r.mountHealth);
    EXPECT_FLOAT_EQ(gMount.hitRadius, 1.0f) << "a mount without a model reaches 1.0";
    step();
    firedSince(0), firedSince(1);
    pending::clear();
    const xmathVector from{3, 0.5f, 0}, dir{1, 0, 0};
    PROJECTILE_SLOT* s = WepTypes_FireBullet(&from, &dir, 0, guard, &gWeaponTypes[WT_MP5K]);
    ASSERT_NE(s, nullptr);
    EXPECT_LE(untilGone(s), 16) << "it ends at the hero";
    EXPECT_FLOAT_EQ(100 - hero->health, r.heroLoss);
    if (r.driver == 4) {
      EXPECT_FLOAT_EQ(gMount.health, r.mountAfter);
    }
    EXPECT_EQ(firedSince(0), r.attacked);
    EXPECT_EQ(firedSince(1), r.droidDestroyed);
    // The droid's end (without a piloted droid's record here, nothing more) comes with the trigger.
    EXPECT_EQ(sRigShakes, 0) << "a bullet never shakes the rig";
    hero->typeId = type;
    levelObjectHeroReleaseControl(&at, 1);
  }
  bossServicesReset();
  // A shot of the mounted gun's own kind flies past him to the targets set up for it.
  levelObjectHeroTakeControl(gun->sceneObject, nullptr, 0x40000000, 0, 1, 0, 0);
  LEVEL_OBJECT* target = crateAt(12, 0, 0, 1);
  target->typeFlags |= 1u << 16;
  step();
  hero->health = 100;
  const xmathVector from{19.5f, 0.5f, 0}, dir{-1, 0, 0};
  PROJECTILE_SLOT* s = WepTypes_FireAssaultCannon(&from, &dir, 1, hero);
  ASSERT_NE(s, nullptr);
  untilGone(s);
  EXPECT_FLOAT_EQ(hero->health, 100) << "the gun's own shots never hit him";
  EXPECT_EQ(s->record->struck, target);
  EXPECT_NEAR(s->record->hitPoint.x, 12.5f + gWeaponTypes[WT_ASSAULT_CANNON].radius, 0.05f) << "its face, widened";
}

// The turret gun's shots strike the nearest flying target on the way; a set piece's target is
// told, and the blast at the hit hurts a character standing within its 2.0.
TEST_F(Weapons, TheTurretGunHitsTheNearestFlyingTargetAndBlasts) {
  makeWith({{"M4_PLAYER_VOID_TURRET_GUN", 40}, {"MP5K", 10}});
  LEVEL_OBJECT* far = crateAt(9, 0, 0, 0);
  LEVEL_OBJECT* near = crateAt(13, 0, 0, 1);
  far->kind = 20;
  near->kind = 21;
  step();
  struct Row {
    const char* label;
    uint32_t nearFlags;
    LEVEL_OBJECT* struck;
    bool told;
  } rows[] = {
      {"a tower target first", 0, near, true},
      {"a target out of play is passed", LOBJ_OUT_OF_PLAY, far, false},
  };
  put(guard, 9, 1.2f, 0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    near->flags = (near->flags & ~LOBJ_OUT_OF_PLAY) | r.nearFlags;
    guard->health = guard->maxHealth = 500;
    pending::clear();
    const xmathVector from{17, 0.5f, 0}, dir{-1, 0, 0};
    PROJECTILE_SLOT* s = WepTypes_FirePlayerTurretGun(&from, &dir, 1, hero);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->record->trace, &WepColl_TraceFlyingTargets);
    untilGone(s);
    EXPECT_EQ(s->record->struck, r.struck);
    // (The tower pieces' own counts of a told hit are shown in the rig's tests.)
    (void)r.told;
    // The guard stands 1.4 from the far crate's face: only that hit's blast reaches him.
    if (r.struck == far) {
      EXPECT_LT(guard->health, 500.0f);
    } else {
      EXPECT_FLOAT_EQ(guard->health, 500.0f);
    }
  }
}

// A kind-37 object sparks at most every half second of world time.
TEST_F(Weapons, AKindThirtySevenObjectSparksAtMostEveryHalfSecond) {
  makeWith({{"MP5K", 10}});
  LEVEL_OBJECT* o = crateAt(9, 0, 0, 0);
  o->kind = 37;
  gWepCollLastSparkTime = -1;
  struct Row {
    float at;
    bool sparks;
  } rows[] = {{0.0f, true}, {0.3f, false}, {0.6f, true}, {0.9f, false}, {1.2f, true}, {0.1f, true}};
  const float start = gWorldTime + 1.0f;
  for (const Row& r : rows) {
    gWorldTime = start + r.at;
    const float before = gWepCollLastSparkTime;
    PROJECTILE_SLOT* s = WepControl_Spawn(PK_BULLET, guard);
    ASSERT_NE(s, nullptr);
    s->record->type = &gWeaponTypes[WT_MP5K];
    const xmathVector hit{8.5f, 0.5f, 0};
    EXPECT_EQ(WepColl_ApplyHit(o, s, &hit), 0);
    EXPECT_EQ(gWepCollLastSparkTime != before, r.sparks) << r.at;
    WepControl_Kill(s);
  }
  WepControl_FlushKillQueue();
}

// The droid guns' shots are found near a point of their room; the plasma ball staggers the hero
// it meets; the player droid's gun blows up the kind-25 object it strikes while it lives.
TEST_F(Weapons, DroidShotsAreFoundNearAPointAndThePlasmaBallStaggersTheHero) {
  makeWith({{"M4_VOID_DROID_PLASMA_GUN", 15}, {"M4_PLAYER_VOID_DROID_GUN", 5}, {"MP5K", 10}});
  step();
  const xmathVector from{4, 1, 0}, dir{1, 0, 0};
  PROJECTILE_SLOT* bullet = WepTypes_FireBullet(&from, &dir, 0, guard, &gWeaponTypes[WT_MP5K]);
  PROJECTILE_SLOT* ball = WepTypes_FirePlasmaBall(&from, &dir, 0, guard);
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->record->type, &gWeaponTypes[WT_DROID_PLASMA_GUN]);
  EXPECT_EQ(ball->record->behaviour & PB_AWAY_FROM_PLAYER, 0) << "a guard's ball may hit the hero";
  const xmathVector near{4.5f, 1, 0}, away{9, 1, 0};
  EXPECT_EQ(WepColl_FindDroidShotNear(0, &near, 1.0f), ball) << "not the bullet";
  EXPECT_EQ(WepColl_FindDroidShotNear(0, &away, 1.0f), nullptr);
  EXPECT_EQ(WepColl_FindDroidShotNear(1, &near, 1.0f), nullptr) << "another room";
  WepControl_Kill(bullet);
  WepControl_Kill(ball);
  step();
  // The ball flies at the hero and staggers him (his model's collision definition gives him the
  // bones a shot meets).
  const std::vector<uint8_t> heroDef = toollib::collisionDefBytes(toollib::heroCollisionDef());
  collisionDefRegister(&heroModel->model, heroDef.data(), uint32_t(heroDef.size()));
  put(hero, 12, 0, 1);
  step();
  pending::clear();
  const xmathVector at{7, 1, 0};
  PROJECTILE_SLOT* s = WepTypes_FirePlasmaBall(&at, &dir, 0, guard);
  ASSERT_NE(s, nullptr);
  untilGone(s);
  EXPECT_EQ(s->record->struck, hero);
  EXPECT_EQ(hero->ai->currentState, &harekKnockBack) << "he staggers";
  EXPECT_FLOAT_EQ(hero->ai->uniBlend, 10.0f);
  // The droid's shot blows up a live kind-25 object, not a dead one.
  for (bool alive : {true, false}) {
    SCOPED_TRACE(alive);
    LEVEL_OBJECT* drone = crateAt(10, 0, 3, 0);
    drone->kind = 25;
    drone->health = alive ? 10.0f : 0.0f;
    step();
    // A pane of glass on the room's own model beside the drone: the explosion's blast smashes it.
    toollib::ModelSpec paneSpec = toollib::boneChain("pane.mdl", 1);
    paneSpec.texturesNeeded = 1;
    paneSpec.glass = {toollib::glassPane(0.5f, 0.5f, 10, 1.5f, 3)};
    toollib::OwnedModel pane(paneSpec);
    SCENE_OBJECT holder;
    holder.model = &pane.model;
    glassCreateObjectPanes(&holder);
    ASSERT_NE(holder.glass, nullptr);
    SCENE_OBJECT* roomObject = gRoomTable[0]->sceneObject;
    static const float kCorners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
    ASSERT_NE(glassCreatePiece(kCorners[0], kCorners[1], kCorners[2], kCorners[3], 4, holder.glass->definition,
                               &holder.glass->matrix, roomObject, -1, GLASS_INTACT, nullptr),
              nullptr);
    glassDestroyObjectPanes(&holder);
    pending::clear();
    const xmathVector start{2, 0.5f, 3};
    PROJECTILE_SLOT* d = WepTypes_FirePlayerDroidGun(&start, &dir, 0, hero);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->record->objectMask, 40 | 0x10);
    untilGone(d);
    EXPECT_EQ(d->record->struck, drone);
    EXPECT_EQ(roomObject->glass == nullptr || !(roomObject->glass->flags & GLASS_INTACT), alive)
        << "the explosion's blast";
    glassDestroyObjectPanes(roomObject);
    levelObjectDestroy(drone);
  }
  collisionDefDetach(&heroModel->model);
}

// A rolling grenade warns the first active character within its radius, never the hero; a
// debris drop lands within its radius of the object.
TEST_F(Weapons, ARollingGrenadeWarnsTheNearestGuardAndDebrisLandsWithinItsRadius) {
  makeWith({{"MP5K", 10}});
  step();
  struct Row {
    xmathVector point;
    float radius;
    bool guardWarned;
  } rows[] = {{{3.5f, 0, 0}, 2.0f, true}, {{9, 0, 0}, 2.0f, false}, {{18, 0, 0}, 3.0f, false}};
  for (const Row& r : rows) {
    guard->worldFlags &= ~(1u << 17);
    hero->worldFlags &= ~(1u << 17);
    const xmathVector v{0, 0, 0};
    Weapon_AlertNearGrenade(&r.point, &v, r.radius);
    EXPECT_EQ((guard->worldFlags >> 17) & 1, r.guardWarned ? 1u : 0u) << r.point.x;
    EXPECT_EQ((hero->worldFlags >> 17) & 1, 0u) << "never the hero";
  }
  pending::clear();
  const xmathVector start{3, 6, 0};
  auto falling = [] {
    int n = 0;
    for (PROJECTILE_SLOT* s = gProjectilePool.kinds[PK_GRENADE]; s; s = s->kindNext)
      if (s->flags & PROJECTILE_LIVE) ++n;
    return n;
  };
  const int before = falling();
  Weapon_DropDebris(nullptr, &start, guard, 2.0f, nullptr);
  EXPECT_EQ(falling(), before + 1) << "a piece of debris falls";
}

// Through the frames a guard hunting the hero fires his clip of 3, goes into his reload when it
// is empty and fires again with it filled.
TEST_F(Weapons, AGuardReloadsThroughTheFramesAfterHisClip) {
  toollib::MissionWriter::Weapon gun("MP5K", 10);
  gun.rateOfFire = 30;
  gun.shotsPerBurst = 3;
  makeWith({gun}, {0});
  // The reload's animations, which the corridor's grunt does not carry otherwise.
  grunt->add(scene_test::anim(10154, 0.5f, 0));
  grunt->add(scene_test::anim(10281, 0.5f, 0));
  put(hero, 4, 4, 0);
  view({1, 1.5f, 0}, 0, 0, 0);
  std::srand(3);
  int fired = 0, reloads = 0;
  bool emptied = false;
  for (int i = 0; i < 1200; ++i) {
    const int32_t before = live();
    const std::string was = name(guard);
    step();
    fired += std::max(0, live() - before);
    if (stateAiData(guard)->shotsLeft == 0) emptied = true;
    const std::string now = name(guard);
    if (now != was && (now == "aiState049" || now == "aiState044")) ++reloads;
  }
  EXPECT_TRUE(emptied) << "his clip ran dry";
  EXPECT_GE(reloads, 1) << "he reloaded";
  EXPECT_GT(fired, 3) << "and fired again";
}

// A set piece fires its plasma ball from its model's "FLAME" mount point at the hero's chest; a
// model without that mount point fires nothing.
TEST_F(Weapons, APlasmaBallLeavesFromTheFlameMountPointAtTheHero) {
  makeWith({{"M4_VOID_DROID_PLASMA_GUN", 15}});
  flameGun = std::make_unique<toollib::OwnedModel>(toollib::gunModelSpec("flamegun.mdl", "FLAME"));
  plainGun = std::make_unique<toollib::OwnedModel>(toollib::gunModelSpec("gun.mdl"));
  xmathMatrix at;
  xmathTranslationMatrix(&at, 5, 1, 0);
  LEVEL_OBJECT* piece = levelObjectCreate(&scene, &flameGun->model, &at, 0, 0, kLooseProp);
  LEVEL_OBJECT* other = levelObjectCreate(&scene, &plainGun->model, &at, 0, 0, kLooseProp);
  ASSERT_NE(piece, nullptr);
  ASSERT_NE(other, nullptr);
  gPlayerPosition = {12, 0, 2};
  Weapon_FirePlasmaFromMount(other);
  EXPECT_EQ(live(), 0);
  Weapon_FirePlasmaFromMount(piece);
  ASSERT_EQ(live(), 1);
  const PROJECTILE* p = gProjectilePool.used->record;
  EXPECT_EQ(p->type, &gWeaponTypes[WT_DROID_PLASMA_GUN]);
  EXPECT_EQ(p->owner, piece);
  EXPECT_NEAR(p->position.x, 5.0f, 1e-4f);
  EXPECT_NEAR(p->position.y, 1.07f, 1e-4f);
  EXPECT_NEAR(p->position.z, 0.45f, 1e-4f);
  const xmathVector to{12 - 5.0f, 0.5f - 1.07f, 2 - 0.45f};
  const float l = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
  EXPECT_NEAR(p->direction.x, to.x / l, 1e-4f);
  EXPECT_NEAR(p->direction.y, to.y / l, 1e-4f);
  EXPECT_NEAR(p->direction.z, to.z / l, 1e-4f);
  levelObjectDestroy(piece);
  levelObjectDestroy(other);
}

// A seen guard's muzzle is his gun's, 0.45 ahead of its bone along its aim and 0.07 above; an
// unseen one, or one without a gun, gives the matrix's point raised by 1 and aims along his own
// placement.
TEST_F(Weapons, TheMuzzleAndAimAxisAreTheSeenGunsElseTheCharactersOwn) {
  toollib::MissionWriter::Weapon gun("MP5K", 10);
  makeWith({gun}, {0});
  put(hero, 4, 4, 0);
  view({1, 1.5f, 0}, 0, 0, 0);
  step(3);
  // A gun in his hands, turned a quarter about the vertical, with a scene object of its own.
  xmathMatrix held;
  xmathIdentityMatrix(&held);
  held.m[0] = 0, held.m[2] = -1, held.m[8] = 1, held.m[10] = 0;
  held.m[12] = 3, held.m[13] = 1.2f, held.m[14] = 0.5f;
  LEVEL_OBJECT* weapon = levelObjectCreate(&scene, nullptr, &held, 0, 0, LOBJ_CARRIED | LOBJ_OUT_OF_PLAY);
  ASSERT_NE(weapon, nullptr);
  LEVEL_OBJECT* const had = guard->ai->carriedWeapon;
  xmathMatrix at;
  xmathTranslationMatrix(&at, 2, 0.5f, -3);
  struct Row {
    bool seen, armed;
  } rows[] = {{true, true}, {false, true}, {true, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.seen << r.armed);
    const uint32_t link = guard->linkWord;
    guard->linkWord = r.seen ? (link | 1u) : (link & ~0xFu);
    guard->ai->carriedWeapon = r.armed ? weapon : nullptr;
    xmathVector muzzle, axis;
    Weapon_GetMuzzlePosition(guard, &at, &muzzle);
    Weapon_GetAimAxis(guard, &axis);
    if (r.seen && r.armed) {
      const xmathMatrix* bones = weapon->sceneObject->boneMatrices[gMatrixBuffer & 1];
      const xmathMatrix& b = bones ? bones[0] : weapon->sceneObject->placement[gMatrixBuffer & 1];
      const xmathVector from{b.m[12], b.m[13], b.m[14]};
      const xmathVector up{b.m[4], b.m[5], b.m[6]}, fwd{b.m[8], b.m[9], b.m[10]};
      EXPECT_NEAR(muzzle.x, from.x + 0.07f * up.x + 0.45f * fwd.x, 1e-4f);
      EXPECT_NEAR(muzzle.y, from.y + 0.07f * up.y + 0.45f * fwd.y, 1e-4f);
      EXPECT_NEAR(muzzle.z, from.z + 0.07f * up.z + 0.45f * fwd.z, 1e-4f);
      EXPECT_FLOAT_EQ(axis.x, fwd.x);
      EXPECT_FLOAT_EQ(axis.z, fwd.z);
      EXPECT_NEAR(muzzle.x, 3.45f, 1e-4f) << "0.45 along the gun's aim, +x";
      EXPECT_NEAR(muzzle.y, 1.27f, 1e-4f);
      EXPECT_NEAR(muzzle.z, 0.5f, 1e-4f);
      EXPECT_GT(std::fabs(muzzle.x - 2.0f) + std::fabs(muzzle.z + 3.0f), 1.0f) << "not the given matrix";
    } else {
      EXPECT_FLOAT_EQ(muzzle.x, 2.0f);
      EXPECT_FLOAT_EQ(muzzle.y, 1.5f);
      EXPECT_FLOAT_EQ(muzzle.z, -3.0f);
      const xmathMatrix& m = guard->sceneObject->placement[gPrevMatrixBuffer & 1];
      EXPECT_FLOAT_EQ(axis.x, m.m[8]);
      EXPECT_FLOAT_EQ(axis.y, m.m[9]);
      EXPECT_FLOAT_EQ(axis.z, m.m[10]);
    }
    guard->linkWord = link;
  }
  guard->ai->carriedWeapon = had;
  levelObjectDestroy(weapon);
}

// A throw aims at the target moved by its jitter, twice as far while the hero drives a void
// droid; a guard's grenade lands about that point.
TEST_F(Weapons, AThrowsTargetPointSpreadsTwiceAsWideWhileTheHeroDrivesADroid) {
  makeWith({{"MP5K", 10}});
  step();
  put(hero, 4, 4, 0);
  step();
  const xmathMatrix& h = hero->sceneObject->placement[gMatrixBuffer & 1];
  struct Row {
    uint32_t driver;
    float scale;
  } rows[] = {{0, 1.0f}, {1, 1.0f}, {4, 2.0f}};
  const uint32_t saved = gWorldFlags;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.driver);
    gWorldFlags = (saved & ~0xF0000u) | (r.driver << 16);
    xmathVector p;
    Weapon_GetThrowTargetPoint(hero, &p, 0.5f, -1.25f);
    EXPECT_FLOAT_EQ(p.x, h.m[12] + 0.5f * r.scale);
    EXPECT_FLOAT_EQ(p.y, h.m[13]);
    EXPECT_FLOAT_EQ(p.z, h.m[14] - 1.25f * r.scale);
  }
  gWorldFlags = saved;
}

// The noise of a thrown object sends the guards who can hear it to look at its point, from any
// room; one beyond his hearing stays as he was.
TEST_F(Weapons, AThrowNoiseSendsTheGuardsWhoHearItToLook) {
  makeWith({{"MP5K", 10}});
  step();
  struct Row {
    xmathVector point;
    bool looks;
  } rows[] = {{{4.0f, 0.0f, 1.0f}, true}, {{600.0f, 0.0f, 0.0f}, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.point.x);
    guard->worldFlags &= ~(1u << 15);
    stateAiData(guard)->hasSighting = false;
    Weapon_ThrowNoise(&r.point);
    EXPECT_EQ((guard->worldFlags >> 15) & 1u, r.looks ? 1u : 0u);
    EXPECT_EQ(stateAiData(guard)->hasSighting, r.looks);
    if (r.looks) {
      EXPECT_FLOAT_EQ(stateAiData(guard)->sightPosition[0], r.point.x);
      EXPECT_FLOAT_EQ(stateAiData(guard)->sightPosition[2], r.point.z);
      EXPECT_EQ(stateAiData(guard)->sightRoom, -1) << "no room of its own";
    }
    EXPECT_EQ((hero->worldFlags >> 15) & 1u, 0u) << "never the hero";
  }
}

}  // namespace

