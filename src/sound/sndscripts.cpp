// The compiled sound scripts: the master table of 21 script lists (the front end's, the hero's,
// the global one, one per mission 1 to 8, nine for the enemy and boss characters, one for the
// vehicle). The scripts are this program's own: most play one sample (a PLAY and END!, with a
// FLAG header for their kind); a few loop ambience, pick among choices, wait random delays or
// stream speech. A bank's ".fix" file writes the sample ids into them when it loads.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sound/sndscript.h"

namespace {

using Script = std::vector<SNDSCRIPT_INSTRUCTION>;

SNDSCRIPT_INSTRUCTION op(const char (&code)[5], int32_t time = 0, uint8_t b12 = 0, uint8_t b13 = 0, uint8_t b14 = 0,
                         uint8_t b15 = 0, uint32_t text = 0, uint32_t stream = 0) {
  SNDSCRIPT_INSTRUCTION in{};
  in.time = time;
  in.opcode = sndscript_opcode(code);
  in.volume = b12;
  in.pitch_spread = b13;
  in.extra[0] = b14;
  in.extra[1] = b15;
  in.text_id = text;
  in.stream_arg = stream;
  return in;
}
SNDSCRIPT_INSTRUCTION flag(uint32_t flags, uint8_t limit = 0, uint8_t delay = 0) {
  SNDSCRIPT_INSTRUCTION in = op("FLAG", int32_t(flags), limit, 0, delay, 0);
  return in;
}
SNDSCRIPT_INSTRUCTION play(int32_t time = 0, uint8_t volume = 90, uint8_t spread = 0) {
  return op("PLAY", time, volume, spread);
}
SNDSCRIPT_INSTRUCTION end() { return op("END!"); }

struct Entry {
  std::string name;
  Script script;  // empty: an empty slot
};
struct Group {
  std::string name;
  std::vector<Entry> entries;
};

// Plain one-sample scripts: 187 of the 544 have no header, spread evenly; the others are
// exclusive, and twelve of the hero's and the global ones carry an instance limit or a repeat
// delay (footsteps, impacts).
struct Plain {
  int made = 0;
  int limited = 0;
  Script next(bool allow_limit) {
    ++made;
    if ((made * 187) / 544 != ((made - 1) * 187) / 544) return {play(0, 90, 1), end()};
    if (allow_limit && limited < 12) {
      static const uint8_t kLimits[] = {2, 4, 6, 0, 2, 0, 4, 2, 6, 0, 2, 4, 0, 2};
      static const uint8_t kDelays[] = {0, 3, 8, 12, 20, 5, 0, 10, 0, 15, 4, 6, 18, 0};
      int i = limited++;
      return {flag(kLimits[i] ? 0 : SNDSCRIPT_FLAG_EXCLUSIVE, kLimits[i], kDelays[i]), play(0, 90, 1), end()};
    }
    return {flag(SNDSCRIPT_FLAG_EXCLUSIVE), play(), end()};
  }
};

std::vector<Group> build_groups() {
  std::vector<Group> g;
  Plain plain;
  auto fill = [&](Group& group, size_t size, size_t empties, const char* stem, bool limits) {
    int n = 0;
    while (group.entries.size() < size) {
      char name[64];
      std::snprintf(name, sizeof name, "%s_%02d", stem, n++);
      if (empties && group.entries.size() % 11 == 10) {
        group.entries.push_back({std::string(stem) + "_unused_" + std::to_string(group.entries.size()), {}});
        --empties;
        continue;
      }
      group.entries.push_back({name, plain.next(limits)});
    }
  };
  // The front end: its five sounds ignore the effects volume.
  {
    Group fe{"frontend_sndscripts", {}};
    for (const char* n : {"new_cycle2", "new_select2", "new_cancel2", "new_error2", "new_slide2"})
      fe.entries.push_back({n, {flag(SNDSCRIPT_FLAG_UNSCALED), play(0, 100), end()}});
    fill(fe, 30, 0, "fe_sfx", false);
    g.push_back(std::move(fe));
  }
  // The hero: claws, steps, grunts picked at random.
  {
    Group hero{"ravvik_sndscripts", {}};
    hero.entries.push_back({"harek_claw_swipe", {flag(SNDSCRIPT_FLAG_EXCLUSIVE), play(0, 100, 1), end()}});
    hero.entries.push_back({"harek_claw_hit", {flag(SNDSCRIPT_FLAG_EXCLUSIVE), play(0, 100, 1), end()}});
    hero.entries.push_back({"harek_step", {flag(0, 2, 3), play(0, 70, 2), end()}});
    hero.entries.push_back({"harek_jump", {flag(SNDSCRIPT_FLAG_EXCLUSIVE), play(0, 90), end()}});
    hero.entries.push_back({"harek_grunt",
                            {flag(SNDSCRIPT_FLAG_EXCLUSIVE), op("RAND", 0, 0, 3), op("RPLY", 0, 90, 1),
                             op("RPLY", 0, 90, 1), op("RPLY", 0, 90, 1), end()}});
    fill(hero, 60, 0, "harek_sfx", true);
    g.push_back(std::move(hero));
  }
  // The global table: the sounds of every level.
  {
    Group global{"global_sndscripts", {}};
    global.entries.push_back({"gDoorOpenSFX", {flag(SNDSCRIPT_FLAG_EXCLUSIVE), play(), end()}});
    global.entries.push_back({"gGlassBreakSFX", {flag(0, 4, 0), play(0, 100, 2), end()}});
    global.entries.push_back({"gAlarmLoopSFXN", {op("PLLP", 0, 80), end()}});
    global.entries.push_back({"gPickupSFX", {flag(SNDSCRIPT_FLAG_EXCLUSIVE), play(0, 100), end()}});
    global.entries.push_back({"gOnFireSFXN", {op("PLLP", 0, 70), end()}});
    global.entries.push_back({"gSteamLoopSFXN", {op("PLLP", 0, 60), end()}});
    // The weather's beds while the camera is outdoors: the rain and the wind.
    global.entries.push_back({"Rain_L", {op("PLLP", 0, 50), end()}});
    global.entries.push_back({"m1wind_L", {op("PLLP", 0, 50), end()}});
    fill(global, 70, 0, "g_sfx", true);
    g.push_back(std::move(global));
  }
  // The missions: an ambience bed where it has one, speech lines, the rest one-shots.
  for (int m = 1; m <= 8; ++m) {
    char stem[32];
    Group mission{"m" + std::to_string(m) + "_sndscripts", {}};
    std::string p = "m" + std::to_string(m);
    if (m == 1 || m == 4 || m == 7) {
      // An ambience bed: a sound, a wait of two to four seconds, again without end.
      mission.entries.push_back({p + "_amb_bed",
                                 {flag(SNDSCRIPT_FLAG_EXCLUSIVE), play(0, 60, 2), op("RDLY", 0, 0, 120, 0, 240),
                                  op("LOOP", 0, 1, 0), end()}});
    }
    mission.entries.push_back({p + "_amb_loop", {op("PLLP", 0, 50), end()}});
    for (int line = 0; line < 3; ++line) {
      uint32_t text = uint32_t(300 + m * 10 + line);
      if (m == 5 && line < 2) text = uint32_t(1040 + line);  // lines with only French subtitles
      // The first line of each mission may not be cut by another.
      const uint32_t guard = line == 0 ? SNDSCRIPT_FLAG_PROTECTED : 0;
      mission.entries.push_back({p + "_speech_" + std::to_string(line),
                                 {flag(SNDSCRIPT_FLAG_EXCLUSIVE | guard), op("STRM", 0, 100, 0, 0, 0, text, 1), end()}});
    }
    if (m == 2) mission.entries.push_back({"m2_radio_static", {op("STRM", 0, 60, 0, 0, 0, 0, 0), end()}});
    if (m == 8) {
      Script finale{flag(SNDSCRIPT_FLAG_EXCLUSIVE | SNDSCRIPT_FLAG_PROTECTED)};
      for (int i = 0; i < 21; ++i) finale.push_back(play(i * 20, 100));
      finale.push_back(end());
      mission.entries.push_back({"m8_finale_sequence", finale});
    }
    std::snprintf(stem, sizeof stem, "m%d_sfx", m);
    fill(mission, 32, 2, stem, false);
    g.push_back(std::move(mission));
  }
  // The enemy and boss characters: a pain cry picked among several, the rest one-shots.
  const char* const kCast[] = {"soldier", "trooper", "hound", "droid", "sentinel", "brute", "warden", "spectre", "mauler"};
  int cast = 0;
  for (const char* who : kCast) {
    Group group{std::string(who) + "_sndscripts", {}};
    const uint8_t n = uint8_t(2 + cast);  // 2 to 10 choices
    Script pain{flag(SNDSCRIPT_FLAG_EXCLUSIVE | (cast >= 6 ? SNDSCRIPT_FLAG_PROTECTED : 0)), op("RAND", 0, 0, n)};
    for (int i = 0; i < n; ++i) pain.push_back(i % 2 ? op("RSTR", 0, 90, 1, 0, 0, 0, 1) : op("RPLY", 0, 90, 1));
    pain.push_back(end());
    group.entries.push_back({std::string(who) + "_pain", pain});
    if (cast >= 6) {
      // The bosses' taunts are protected too.
      for (int t = 0; t < 3; ++t)
        group.entries.push_back({std::string(who) + "_taunt_" + std::to_string(t),
                                 {flag(SNDSCRIPT_FLAG_EXCLUSIVE | SNDSCRIPT_FLAG_PROTECTED),
                                  op("STRM", 0, 100, 0, 0, 0, uint32_t(700 + cast * 10 + t), 1), end()}});
    }
    fill(group, 22, cast < 8 ? 1 : 0, (std::string(who) + "_sfx").c_str(), false);
    g.push_back(std::move(group));
    ++cast;
  }
  {
    Group truck{"truck_sndscripts", {}};
    truck.entries.push_back({"truck_engine_loop", {op("PLLP", 0, 80), end()}});
    fill(truck, 26, 0, "truck_sfx", false);
    g.push_back(std::move(truck));
  }
  return g;
}

// The tables in the layout the bank fix-up and the players read.
struct Master {
  std::vector<Group> groups = build_groups();
  std::vector<std::vector<SNDSCRIPT_ENTRY>> lists;
  std::vector<SNDSCRIPT_TABLE> table;
  Master() {
    for (Group& group : groups) {
      std::vector<SNDSCRIPT_ENTRY> list;
      for (Entry& e : group.entries)
        list.push_back({e.script.empty() ? nullptr : e.script.data(), e.name.c_str()});
      list.push_back({nullptr, nullptr});
      lists.push_back(std::move(list));
    }
    for (size_t i = 0; i < groups.size(); ++i) table.push_back({lists[i].data(), groups[i].name.c_str()});
    table.push_back({nullptr, "NULL"});
  }
};

Master& master() {
  static Master m;
  return m;
}

}  // namespace

SNDSCRIPT_TABLE* gSoundScriptGroups = master().table.data();

bool sndscript_find_index(const char* name, int32_t* table, int32_t* script) {
  if (!name || !gSoundScriptGroups) return false;
  for (int32_t t = 0; gSoundScriptGroups[t].list; ++t) {
    const SNDSCRIPT_ENTRY* list = gSoundScriptGroups[t].list;
    for (int32_t s = 0; list[s].script || list[s].name; ++s) {
      if (list[s].name && std::strcmp(list[s].name, name) == 0) {
        if (table) *table = t;
        if (script) *script = s;
        return true;
      }
    }
  }
  return false;
}

SNDSCRIPT_INSTRUCTION* sndscript_find(const char* name) {
  int32_t t = 0, s = 0;
  if (!sndscript_find_index(name, &t, &s)) return nullptr;
  return gSoundScriptGroups[t].list[s].script;
}
