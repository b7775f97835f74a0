#pragma once
// The run of the run mission: the mission of our writers started by the game handler, as the
// level's enter starts it, and played pass by pass at 1/60 s from seeded random sources, with its
// pad input recorded as a table of (frame, buttons, stick) that a virtual controller plays into
// the input layer before each pass. Each pass adds the named events it saw to a trace (triggers
// fired, the watched characters' state entries, alarm changes, the door's flags, the rooms the
// visibility pass listed, the mission's result) and a hash of every object's placement and state.
// Plain code for the tests' fixture (mission_run.h) and the benchmark alike.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "collision/portal.h"
#include "collision/room.h"
#include "core/main.h"
#include "core/platform/vyx/d3dlog.h"
#include "core/platform/vyx/pcwin.h"
#include "core/inputxb.h"
#include "core/pending.h"
#include "core/ranrot.h"
#include "core/useful.h"
#include "ai/ai.h"
#include "ai/controlstate.h"
#include "ai/weapons.h"
#include "frontend/hud.h"
#include "frontend/savepoint.h"
#include "game/game.h"
#include "game/hooks.h"
#include "game/keyscript.h"
#include "game/mainloop.h"
#include "host/dinput8.h"
#include "core/platform/vyx/settings.h"
#include "level/Executor.h"
#include "level/RUNPARSE.h"
#include "level/door.h"
#include "level/levelobj.h"
#include "level/loadpart.h"
#include "level/mission.h"
#include "level/missionalarm.h"
#include "level/missiondata.h"
#include "psys/debris.h"
#include "psys/effects.h"
#include "render/all.h"
#include "render/model.h"
#include "render/object.h"
#include "render/world.h"
#include "runmission.h"
#include "support/clock.h"
#include "support/level_start.h"
#include "support/memory_bundles.h"
#include "support/still_pictures.h"

extern MAIN_HANDLER gGameHandler;

namespace mission_run {

// One row of recorded pad input: from this frame on the controller's buttons (SDL's
// game-controller numbering, bit n button n) and its left stick (-32767..32767, y down) stand so.
struct PadRow {
  uint32_t frame = 0;
  uint32_t buttons = 0;
  int16_t x = 0, y = 0;
  bool operator==(const PadRow&) const = default;
};
using PadTable = std::vector<PadRow>;

// The text of a table: one line "FRAME BUTTONS X Y" per row.
inline std::string padTableText(const PadTable& t) {
  std::string out;
  for (const PadRow& r : t)
    out += std::to_string(r.frame) + " " + std::to_string(r.buttons) + " " + std::to_string(r.x) + " " +
           std::to_string(r.y) + "\n";
  return out;
}
inline PadTable padTableParse(const std::string& text) {
  PadTable t;
  std::istringstream in(text);
  PadRow r;
  long x = 0, y = 0;
  while (in >> r.frame >> r.buttons >> x >> y) {
    r.x = int16_t(x), r.y = int16_t(y);
    t.push_back(r);
  }
  return t;
}

// The recorder: sees the controller's state each frame of a live run and keeps a row whenever
// it changed, so the table it writes plays the run again.
class PadRecorder {
 public:
  void see(uint32_t frame, uint32_t buttons, int16_t x, int16_t y) {
    if (!table_.empty() && table_.back().buttons == buttons && table_.back().x == x && table_.back().y == y) return;
    if (table_.empty() && buttons == 0 && x == 0 && y == 0) return;
    table_.push_back({frame, buttons, x, y});
  }
  const PadTable& table() const { return table_; }
  bool write(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    const std::string text = padTableText(table_);
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
  }

 private:
  PadTable table_;
};

// The recorded play: the hero stands while the soldier walks his route, runs across room A to
// the door (which the proximity trigger opens), on into room B up to the soldier, and kicks him
// down: his death completes the mission.
inline const PadTable& recordedPlay() {
  static const PadTable t = {
      {600, 0, -32000, 0},
      {700, 0, -32000, 16000},
      {722, 0, 0, 0},
      {730, 8, 0, 0},
      {736, 0, 0, 0},
      {754, 8, 0, 0},
      {760, 0, 0, 0},
      {778, 8, 0, 0},
      {784, 0, 0, 0},
      {802, 8, 0, 0},
      {808, 0, 0, 0},
      {826, 8, 0, 0},
      {832, 0, 0, 0},
      {850, 8, 0, 0},
      {856, 0, 0, 0},
      {874, 8, 0, 0},
      {880, 0, 0, 0},
      {898, 8, 0, 0},
      {904, 0, 0, 0},
      {922, 8, 0, 0},
      {928, 0, 0, 0},
      {946, 8, 0, 0},
      {952, 0, 0, 0},
      {970, 8, 0, 0},
      {976, 0, 0, 0},
      {994, 8, 0, 0},
      {1000, 0, 0, 0},
      {1018, 8, 0, 0},
      {1024, 0, 0, 0},
      {1042, 8, 0, 0},
      {1048, 0, 0, 0},
      {1066, 8, 0, 0},
      {1072, 0, 0, 0},
      {1090, 8, 0, 0},
      {1096, 0, 0, 0},
      {1114, 8, 0, 0},
      {1120, 0, 0, 0},
      {1138, 8, 0, 0},
      {1144, 0, 0, 0},
      {1162, 8, 0, 0},
      {1168, 0, 0, 0}
  };
  return t;
}
constexpr int kPlayFrames = 1200;  // the most frames a run of it plays

inline std::string stateName(const LEVEL_OBJECT* o) {
  return o && o->ai && o->ai->currentState && o->ai->currentState->name ? o->ai->currentState->name : "";
}

// A folder of its own for the run's files, the working folder while it stands.
class RunFolder {
 public:
  RunFolder() {
    const char* tmp = std::getenv("RAVVIK_TEST_TMP");
    const std::filesystem::path base = tmp ? std::filesystem::path(tmp) : std::filesystem::temp_directory_path();
    dir_ = base / ("mission_run_" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    std::filesystem::create_directories(dir_ / "data", ec);
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) old_ = cwd;
    entered_ = ::chdir(dir_.c_str()) == 0;
  }
  ~RunFolder() {
    if (entered_ && !old_.empty() && ::chdir(old_.c_str()) != 0) std::perror("mission run: back to the old folder");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::string old_;
  bool entered_ = false;
};

class Runner {
 public:
  // The process as a level start wants it; false when no window could be made.
  bool setUp() {
    resetRun();
    mainResetHandlers();
    pc_reset_window_state();
    gFrameStart = 0;
    gameInstallHooks();
    worldInit();
    if (!pc_create_window(nullptr)) return false;
    savedInfoDialogs_ = test_support::prepareLevelStart();
    log().clear();
    d3d_log_set_observer([](const char* text) { log() += text; });
    return true;
  }
  void tearDown() {
    if (controller_ >= 0) dinput_test_detach_controller(controller_);
    controller_ = -1;
    if (keys) {
      mainSetPassHooks(nullptr, nullptr);
      keyScriptDetachPad(keys);
      host_set_clock(test_support::TestClock::read);
      keys = nullptr;
    }
    ReleaseInputDevices();
    gPadHeld = gPadPrev = 0;
    if (started_) gameLevelShutdown(1);
    mainResetHandlers();
    for (int i = 0; i < 4; ++i) worldReapDestroyed();
    for (uint32_t b = LEVEL_GROUP_FIRST_BIN; b <= LEVEL_GROUP_LAST_BIN; ++b) allUnloadBin(b);
    d3d_log_set_observer(nullptr);
    test_support::MemoryBundles::uninstall();
    xpr_set_io(nullptr);
    if (gMainWindow) DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    UnregisterClass("RavvikVendrok", nullptr);
    std::remove(file().c_str());
    folder_.reset();
    gMissionFileName[0] = 0;
    gInfoDialogs = savedInfoDialogs_;
  }
  static std::string& log() {
    static std::string text;
    return text;
  }
  static const std::string& file() {
    static const std::string name = "mission_run_" + std::to_string(getpid()) + ".dsm";
    return name;
  }

  // The mission start: the random sources seeded, the bundles in place, the game handler
  // entered with the mission file; the keyboard and a virtual controller opened as the
  // start-up opens the pad. False (with the refusal) when the start made no player.
  bool start(uint32_t seed, const std::vector<uint8_t>& mission,
             const std::vector<std::pair<std::string, std::vector<uint8_t>>>& bundles) {
    // The reads come from memory; the character models' bundles are looked for on disc first.
    folder_ = std::make_unique<RunFolder>();
    for (const auto& [path, bytes] : bundles) {
      test_support::MemoryBundles::files[path] = bytes;
      std::string name = path.substr(path.find('\\') + 1);
      for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
      std::ofstream out(folder_->dir() / "data" / name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    FILE* f = std::fopen(file().c_str(), "wb");
    if (!f) return false;
    std::fwrite(mission.data(), 1, mission.size(), f);
    std::fclose(f);
    std::snprintf(gMissionFileName, sizeof gMissionFileName, "%s", file().c_str());
    // The main loop's counters as a fresh start-up has them (a test may run the mission twice).
    gLoopPassCount = 0;
    gFrameCount = 0;
    gWorldTime = 0;
    ranrot_seed(seed);
    useful_seed_random(seed);
    std::srand(seed);
    if (keys) {
      // A key script plays as the executable plays it: its keys through the event queue and its
      // pad rows on its own recorded controller at the pass hooks, on the frame clock, counted
      // from the frame loop's first pass.
      gTotalFrameCount = 0;
      keyScriptRun(keys, false);
    } else {
      controller_ = dinput_test_attach_controller("Run Pad", 0, 0, false);
    }
    PadInit(&gPad, 0, 0);
    inputDefaultButtonMap(&gPad);
    inputSetGameMode();
    gPadHeld = gPadPrev = 0;
    pending::clear();
    mainPushHandler(&gGameHandler);
    started_ = true;
    frame_ = 0;
    watch();
    if (gPlayerLevelObject) event("player created");
    observe();
    return gPlayerLevelObject != nullptr;
  }
  bool start(uint32_t seed) { return start(seed, toollib::runMission().file(), toollib::runMissionBundles()); }

  // One pass at 1/60 s with the table's input of this frame.
  void pass(const PadTable& input) {
    ++frame_;
    for (; next_ < input.size() && input[next_].frame <= frame_; ++next_) apply(input[next_]);
    recorder.see(frame_, buttons_, x_, y_);
    now_ += 17;
    if (!keys) test_support::TestClock::setMs(now_);
    gFrameTime = 1.0f / 60.0f;
    mainRunPass();
    if (observing) observe();
    else if (gGameFlags & GAME_FLAG_MISSION_END) resultSeen_ = true;
  }
  void run(const PadTable& input, int frames) {
    for (int i = 0; i < frames && !ended(); ++i) pass(input);
  }
  bool ended() const { return resultSeen_; }

  // The objects the trace watches.
  static LEVEL_OBJECT* character(int32_t c) {
    void* rec = missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_CHARACTER, c));
    if (!rec || !gMissionRoot) return nullptr;
    const int64_t mo = missionPointer(gMissionRoot, uint32_t(missionOffsetOf(gMissionRoot, rec)) + 8);
    LEVEL_OBJECT** slot = mo < 0 ? nullptr : Mission_CreatedSlot(missionAddress(gMissionRoot, mo));
    return slot ? *slot : nullptr;
  }
  static DOOR* door() {
    if (!gMissionRoot) return nullptr;
    const int64_t rec = doorFindRecordByName(missionAddress(gMissionRoot, missionRecord(gMissionRoot, MT_ROOM, 0)), "ab", 1);
    return rec < 0 ? nullptr : doorOf(doorRecordObject(uint32_t(rec)));
  }
  static bool roomListed(int room) {
    const ROOM* r = roomGet(room);
    for (int32_t i = 0; r && i < roomVisibleCount; ++i)
      if (roomVisibleList[i] == r) return true;
    return false;
  }

  // The per-frame hash of every object's placement and state.
  static uint64_t hashFrame() {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
      const uint8_t* b = static_cast<const uint8_t*>(p);
      for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (LEVEL_OBJECT* o = gLevelObjectList; o; o = o->next) {
      mix(&o->kind, sizeof o->kind);
      mix(&o->flags, sizeof o->flags);
      mix(&o->health, sizeof o->health);
      if (o->sceneObject) {
        mix(&o->sceneObject->placement[gMatrixBuffer], sizeof(xmathMatrix));
        mix(&o->sceneObject->room, sizeof o->sceneObject->room);
      }
      const std::string s = stateName(o);
      mix(s.data(), s.size());
    }
    mix(&gAlarmLevel, sizeof gAlarmLevel);
    return h;
  }

  bool observing = true;  // off: no trace and no hashes, only the passes and the mission's end
  // A key script played in place of the pad table (set before start; the tables passed to run
  // are then left empty).
  KEY_SCRIPT* keys = nullptr;
  std::vector<std::string> trace;
  std::vector<uint32_t> traceFrames;  // the frame of each event
  std::vector<uint64_t> hashes;
  PadRecorder recorder;
  uint32_t frame_ = 0;

 private:
  // A fresh run's own state (a test may run the mission again after TearDown and SetUp).
  void resetRun() {
    trace.clear();
    traceFrames.clear();
    hashes.clear();
    recorder = PadRecorder();
    frame_ = 0;
    now_ = 1000;
    started_ = false;
    next_ = 0;
    buttons_ = 0;
    x_ = y_ = 0;
    triggerWords_.clear();
    for (std::string& s : states_) s.clear();
    alarm_ = 0;
    alert_ = -1;
    shots_ = 0;
    door_.clear();
    listed_ = "rooms listed";
    handler_ = nullptr;
    resultSeen_ = false;
  }
  void apply(const PadRow& r) {
    for (int b = 0; b < 16; ++b)
      if (((buttons_ ^ r.buttons) >> b) & 1) dinput_test_set_button(controller_, b, (r.buttons >> b) & 1);
    if (r.x != x_) dinput_test_set_axis(controller_, 0, r.x);
    if (r.y != y_) dinput_test_set_axis(controller_, 1, r.y);
    buttons_ = r.buttons, x_ = r.x, y_ = r.y;
  }
  void event(const std::string& e) {
    trace.push_back(e);
    traceFrames.push_back(frame_);
  }
  void watch() {
    triggerWords_.clear();
    if (!gMissionRoot) return;
    for (uint32_t i = 0; i < gMissionRoot->tables[MT_TRIGGER].count; ++i) triggerWords_.push_back({0, 0});
  }
  void observe() {
    if (!gMissionRoot) return;
    if (triggerWords_.size() != gMissionRoot->tables[MT_TRIGGER].count) watch();
    for (uint32_t i = 0; i < triggerWords_.size(); ++i) {
      const uint32_t t = uint32_t(missionRecord(gMissionRoot, MT_TRIGGER, int32_t(i)));
      const uint32_t flags = missionU32(gMissionRoot, t + 16), count = missionU32(gMissionRoot, t + 28);
      const bool rose = (flags & 0x8) && !(triggerWords_[i][0] & 0x8);
      const bool counted = (flags & 0x8) && missionI32(gMissionRoot, t + 24) == 2 && count != triggerWords_[i][1];
      if (rose || counted) {
        const int32_t type = missionI32(gMissionRoot, t + 12);
        event("trigger " + std::to_string(type) + " \"" +
              (type >= 0 && type < TRIGGER_TYPE_COUNT ? kTriggerTypeNames[type] : "?") + "\"");
      }
      triggerWords_[i] = {flags, count};
    }
    const char* names[] = {"hero", "soldier"};
    for (int c = 0; c < 2; ++c) {
      const std::string s = stateName(character(c));
      if (c > 0 && s != states_[c] && !s.empty()) event(std::string(names[c]) + " " + s);
      states_[c] = s;
    }
    // The soldier's alert level, and each shot of his that leaves his gun.
    if (const LEVEL_OBJECT* soldier = character(toollib::RunMissionIds::kSoldier)) {
      static const char* const kLevels[] = {"BORED", "NORMAL", "AGITATED", "HUNTING"};
      const int32_t level = soldier->ai ? soldier->ai->alertLevel : -1;
      if (level != alert_ && level >= 0 && level < 4) event(std::string("soldier ") + kLevels[level]);
      alert_ = level;
      int32_t shots = 0;
      for (const PROJECTILE_SLOT* p = gProjectilePool.used; p; p = p->next)
        if ((p->flags & 0x100) && p->record && p->record->owner == soldier) ++shots;
      if (shots > shots_) event("soldier fires");
      shots_ = shots;
    }
    // The screens pushed over the level: the save point and the hint box.
    const MAIN_HANDLER* h = mainCurrentHandler();
    if (h != handler_ && handler_) {
      if (h == &gSavePointHandler) event("handler save point");
      else if (h == &gDialogueBoxHandler) event("handler message box");
      else if (h == &gGameHandler) event("handler game");
    }
    handler_ = h;
    if (gAlarmLevel != alarm_) event("alarm " + std::to_string(gAlarmLevel));
    alarm_ = gAlarmLevel;
    if (const DOOR* d = door()) {
      const uint32_t portalFlags = d->owner && d->owner->portal ? d->owner->portal->flags : 0;
      int32_t playing = -1;  // the id of the animation the door plays
      if (d->owner && d->owner->sceneObject)
        for (ANIM_INSTANCE* i = d->owner->sceneObject->animations; i; i = i->next)
          if (i->kind == 0 && i->animation && objectIsAnimationPlaying(d->owner->sceneObject, d->animation)) {
            playing = int32_t(i->animation->id());
            break;
          }
      const std::string s = "door isOpen " + std::to_string(d->isOpen) + " animation " + std::to_string(playing) +
                            " portal " + std::to_string(portalFlags);
      if (s != door_) event(s);
      door_ = s;
    }
    std::string listed = "rooms listed";
    for (int room = 0; room < 2; ++room)
      if (roomListed(room)) listed += room ? " B" : " A";
    if (listed != listed_) event(listed);
    listed_ = listed;
    if (!resultSeen_ && (gGameFlags & GAME_FLAG_MISSION_END)) {
      resultSeen_ = true;
      event("result " + std::to_string(Mission_EndResult()));
    }
    hashes.push_back(hashFrame());
  }

  uint8_t savedInfoDialogs_ = 1;
  test_support::TestClock clock_{1000, 0};
  uint64_t now_ = 1000;
  bool started_ = false;
  std::unique_ptr<RunFolder> folder_;
  int controller_ = -1;
  size_t next_ = 0;
  uint32_t buttons_ = 0;
  int16_t x_ = 0, y_ = 0;
  std::vector<std::array<uint32_t, 2>> triggerWords_;
  std::string states_[2];
  int32_t alarm_ = 0;
  int32_t alert_ = -1, shots_ = 0;  // the soldier's alert level and his shots in flight
  std::string door_;
  std::string listed_ = "rooms listed";
  const MAIN_HANDLER* handler_ = nullptr;
  bool resultSeen_ = false;
};

}  // namespace mission_run
