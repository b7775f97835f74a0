#pragma once
// The mission writer: builds a ".dsm" file (one "DSMW" chunk of editor version 106 and "TERM")
// from tables of records, with every pointer word listed for fix-up; and the script assembler
// that writes the code words of mission scripts.
#include <cstdint>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "chartypewriter.h"
#include "chunkwriter.h"

namespace toollib {

// Script code: opcode words followed by their operands.
class ScriptAsm {
 public:
  std::vector<uint32_t> words;
  ScriptAsm& imm(uint32_t v) { return put(10, v); }
  ScriptAsm& immf(float v);
  ScriptAsm& data(const std::vector<uint32_t>& w);  // opcode 13: inline words
  ScriptAsm& text(const std::string& s);            // opcode 13 holding a terminated text
  ScriptAsm& ref(uint32_t opcode, int32_t index) { return put(opcode, uint32_t(index)); }
  ScriptAsm& character(int32_t i) { return ref(15, i); }
  ScriptAsm& room(int32_t i) { return ref(17, i); }
  ScriptAsm& script(int32_t i) { return ref(25, i); }
  ScriptAsm& trigger(int32_t i) { return ref(26, i); }
  ScriptAsm& group(int32_t i) { return ref(27, i); }  // a level group
  ScriptAsm& dcam(int32_t i) { return ref(14, i); }
  ScriptAsm& route(int32_t i) { return ref(16, i); }
  ScriptAsm& record12(int32_t i) { return ref(18, i); }
  ScriptAsm& placed(int32_t i) { return ref(23, i); }
  ScriptAsm& secCam(int32_t i) { return ref(24, i); }
  ScriptAsm& word(int32_t i) { return ref(28, i); }
  ScriptAsm& charGroup(int32_t i) { return ref(29, i); }
  ScriptAsm& psys(int32_t i) { return ref(32, i); }
  ScriptAsm& objPoint(int32_t i) { return ref(33, i); }
  ScriptAsm& bbox(int32_t i) { return ref(34, i); }
  ScriptAsm& objective(int32_t i) { return ref(35, i); }
  ScriptAsm& cmd(uint32_t n) { return put(0, n); }
  // A game command by its table name ("CS_footprint", or without the "CS_"); a name the table
  // does not hold throws std::invalid_argument.
  ScriptAsm& cs(const std::string& name);
  // The table row of a command name, -1 when there is none.
  static int32_t commandIndex(const std::string& name);
  ScriptAsm& ret() {
    words.push_back(11);
    return *this;
  }
  ScriptAsm& nop() {
    words.push_back(19);
    return *this;
  }
  ScriptAsm& raw(uint32_t w) {
    words.push_back(w);
    return *this;
  }

 private:
  ScriptAsm& put(uint32_t op, uint32_t v) {
    words.push_back(op);
    words.push_back(v);
    return *this;
  }
};

// A reference to a record of a table of the mission (or none).
struct MissionRef {
  int32_t table = -1;  // MISSION_TABLE_ID, -1 for null
  int32_t index = 0;
};

class MissionWriter {
 public:
  struct Object {
    float position[3] = {0, 0, 0};
    int32_t room = -1;
    uint32_t flags = 0;
    float yaw = 0;  // radians about the vertical axis: the placement's z axis is (sin, 0, cos)
  };
  struct Room {
    std::string name;
    int32_t group = -1;
  };
  // The alert zone of each room by room id ("" or past the end: none); rooms of one zone are
  // alerted together.
  std::vector<std::string> roomZones;
  // The gun zones of each room by room id (100-byte records), each a box: minimum x, y, z,
  // maximum x, y, z.
  std::vector<std::vector<std::array<float, 6>>> roomGunZones;
  struct Type {
    std::string model;
    uint32_t flags = 0;  // bit 0 the player
    int16_t startHealth = 100;
    float maxHealth = 100;
    uint16_t head = 0;
    int16_t typeIndex = -1;
    // A whole character type (perception, alert timers, fighting values) written from the record
    // below instead of the five values above; its model name is `model`, its lists empty.
    bool full = false;
    CharTypeSpec record{};
  };
  struct Character {
    std::string name;
    int32_t type = 0;
    int32_t object = -1;
    uint16_t headVariant = 0;
    // The per-character perception overrides (0: the type's) and the damage multiplier.
    float hearingOverride = 0, sightOverride = 0, viewOverride = 0, damageMultiplier = 1.0f;
    // The strike reactions of the stealth and of the wall-end strikes (-1 the first kind).
    int16_t stealthStrikeReaction = -1, doubleStrikeReaction = -1;
  };
  struct Script {
    std::vector<uint32_t> code;  // empty: no code
    uint32_t flags = 0;          // bit 0: starts with the mission
  };
  struct Trigger {
    MissionRef subject;
    int32_t script = -1;
    int32_t type = 0;
    std::vector<uint32_t> params;
    int32_t repeat = 0;
    int16_t count = 0;
    int32_t group = -1;  // character group
  };
  // A level group: the stem of its bundle ("data\\FILE.all"), the group loaded with it, and its
  // read-mode byte (0: the bundle is loaded with the loader's flag bit 0 set).
  struct Group {
    std::string file;
    int32_t companion = -1;
    uint8_t readMode = 0;
  };
  struct CharGroup {
    std::vector<int32_t> members;  // characters (-1: a member without a record)
  };
  // A 56-byte weapon record: the name (0), the model file (4), gun kind (16), shots per burst
  // (18), rate of fire (20), damage (24), sentry spread (28), reload time (36), rage (44).
  struct Weapon {
    Weapon() = default;
    Weapon(std::string n, float damage_ = 0, float rage_ = 0) : name(std::move(n)), damage(damage_), rage(rage_) {}
    std::string name;
    std::string model;
    int16_t gunKind = 1;
    int16_t shotsPerBurst = 0;
    float rateOfFire = 0;
    float damage = 0;
    float sentrySpread = 100;
    float reloadTime = 0;
    float rage = 0;
  };
  // A character type's carried weapon: the mount point it is worn on and the weapon record.
  struct TypeWeapon {
    std::string mount;
    int32_t weapon = 0;
  };
  // A route: 24-byte points {x, y, z, room id, object (a MISSION_OBJECT, -1 none), wait}.
  struct RoutePoint {
    float position[3] = {0, 0, 0};
    int32_t room = 0;
    int32_t object = -1;
    float wait = 0;
  };
  struct Route {
    std::vector<RoutePoint> points;
    int16_t shortest = 0, longest = 0;  // seconds between random pauses
    int16_t pause = 0;                  // the pause's length
    int32_t count = -1;                 // the stored point count; -1: the number of points
  };
  // An 8-byte route-assignment entry of a character's list {route, repeats, wait at the end}.
  struct Assignment {
    int32_t character = 0;
    int32_t route = 0;  // -1: a null route pointer
    uint16_t repeats = 1;
    uint16_t endWait = 0;
  };

  std::vector<Object> objects;
  std::vector<Room> rooms;
  std::vector<Type> types;
  std::vector<Character> characters;
  std::vector<Script> scripts;
  std::vector<Trigger> triggers;
  std::vector<Group> groups;
  std::vector<CharGroup> charGroups;
  std::vector<Weapon> weapons;
  std::vector<Route> routes;
  // A helicopter's flight path (or a gunship's or a transport's route): a route of the points, all
  // in the room; answers its index.
  int32_t addFlightPath(const std::vector<std::array<float, 3>>& points, int32_t room = 0) {
    Route r;
    for (const auto& p : points) r.points.push_back({{p[0], p[1], p[2]}, room, -1, 0});
    routes.push_back(r);
    return int32_t(routes.size() - 1);
  }
  std::vector<Assignment> assignments;  // each character's list, in the order given
  int32_t objectives = 0;  // records of the objective table (at least objectiveList's)
  // Objectives (20 bytes): the text, the start point it belongs to, the completion text ("" none),
  // the script sound played on completion (-1 none); written not done.
  struct Objective {
    std::string text;
    int32_t startPoint = 0;
    std::string completion;
    int32_t sound = -1;
  };
  std::vector<Objective> objectiveList;
  std::vector<std::string> modelNames;
  float ambient[3] = {0.5f, 0.5f, 0.5f};
  // The mission number, a signed byte at offset 20 of the 24-byte record the root's slot at 76
  // names (after the ambient colour); the front end's loader reads it.
  int8_t missionNumber = 1;

  // Names of the character groups, by group index (a group past the end, or "", has none).
  std::vector<std::string> charGroupNames;
  // Bounding boxes: the subject object, extents about the centre, name ("" none), Euler angles.
  struct Box {
    int32_t subject = -1;  // MISSION_OBJECT
    float min[3] = {-1, -1, -1};
    float max[3] = {1, 1, 1};
    std::string name;
    float angles[3] = {0, 0, 0};
    float centre[3] = {0, 0, 0};
  };
  std::vector<Box> boxes;
  // Attachments of the character types, by type index: one 16-byte entry each, whose word at
  // offset 12 names a record holding the value at its offset 18 (a negative value: a null word).
  std::vector<std::vector<int32_t>> typeAttachments;
  // Weapons of the character types, by type index, listed after the type's attachments.
  std::vector<std::vector<TypeWeapon>> typeWeapons;

  // Security cameras (48 bytes): the camera's mission object, its sweep and view, the group sent
  // to investigate (-1 none) and the point they investigate.
  struct SecurityCamera {
    int32_t object = -1;
    int32_t sweeps = 1;
    float sweepSpeed = 30, sweepPause = 1, sweepRange = 90;
    float fieldOfView = 60, range = 10;
    int32_t guards = -1;
    float investigate[3] = {0, 0, 0};
  };
  std::vector<SecurityCamera> cameras;
  // Object points (44 bytes), the alarm points: identity, use count, reinforcement group.
  struct ObjectPoint {
    int32_t object = -1;
    uint8_t uses = 1;
    float position[3] = {0, 0, 0};
    int32_t group = -1;
  };
  std::vector<ObjectPoint> objectPoints;
  // Action points of the first or the second list: a 16-byte point record naming the object
  // whose position is the point and whether it is offered, and the character holding the entry.
  struct ActionPoint {
    int32_t object = -1;
    uint32_t offered = 1;
    int32_t holder = -1;
  };
  std::vector<ActionPoint> actionPoints[2];
  // Model classes (104 bytes): the model file name, hit points, class flags, the word at 96; the
  // type at 40, the view cone's cosine and range (76 and 80), the damage of a strike (84) and
  // of the claws (88), and the debris material (28).
  struct ModelClass {
    std::string model;
    int32_t hitPoints = 10;
    uint32_t flags = 0;
    uint32_t word96 = 0;
    int32_t type = 0;
    float strikeDamage = 0;
    float clawDamage = 0;
    float coneCosine = 0, coneRange = 0;
    uint32_t useMessage = 0;  // at 100: the text a usable object says when nothing works on it
    int32_t material = 0;     // at 28: the debris material (0 wood, 2 metal, ...)
  };
  std::vector<ModelClass> modelClasses;
  // The names a model class may carry: its own (at 0) and its damaged model's (at 8); empty for
  // none.
  struct ModelClassNames {
    int32_t modelClass = 0;
    std::string name;
    std::string damagedModel;
  };
  std::vector<ModelClassNames> modelClassNames;
  // Placed-object entries (20 bytes): a model class and the mission object placed.
  struct Placed {
    int32_t modelClass = 0;
    int32_t object = -1;
  };
  std::vector<Placed> placed;
  // Placed items (108 bytes, listed per room): the room, the type code, the name at 68, the
  // translation of the placement and the eight words at 76 (as floats).
  struct PlacedItem {
    int32_t room = 0;
    uint32_t type = 14;
    std::string name;
    float position[3] = {0, 0, 0};
    float values[8] = {1, 1, 1, 0, 0, 0, 0, 0};
  };
  std::vector<PlacedItem> placedItems;
  // By index of placedItems: 16-bit words written at 76 in place of the values (a floor part's
  // group, part number and stand-proof mark).
  std::map<size_t, std::vector<uint16_t>> placedItemWords;
  // Item kinds (8 bytes): the mission object (through a 12-byte record) and its pickup kind.
  struct ItemKind {
    int32_t object = -1;
    uint8_t kind = 0;
  };
  std::vector<ItemKind> itemKinds;
  // Particle placements (24 bytes): the system's name, the room id, the position, the scale.
  struct ParticlePlacement {
    std::string name;
    int32_t room = 0;
    float position[3] = {0, 0, 0};
    float scale = 1.0f;
  };
  std::vector<ParticlePlacement> particles;
  // Records of the rooms' tables, listed per room: doors (84 bytes: placement, model name at 64,
  // door name at 68, sound kind byte at 80), lifts (72 bytes: placement, model name at 64) and
  // destructibles (68 bytes: placement, model name at 64). The placement is the translation
  // turned by yaw radians about the vertical axis.
  struct RoomRecord {
    int32_t room = 0;
    std::string model;  // without extension
    float position[3] = {0, 0, 0};
    float yaw = 0;
    std::string name;    // doors: the name scripts find it by ("" none)
    uint8_t sound = 0;   // doors: the sound kind (0 the kind's default)
    // Force fields: the box in the field's frame (minimum x, y, z, maximum x, y, z) at 68.
    std::array<float, 6> box{-1.5f, 0, -0.1f, 1.5f, 3.0f, 0.1f};
    float pitch = 0;     // guns: a tilt about the record's x axis after the yaw (radians)
  };
  std::vector<RoomRecord> doors, lifts, destructibles;
  // Cranes (72 bytes, named by their model at 64), force fields (96 bytes: the box at 68, the
  // name at 92) and guns (76 bytes: the model, which is also the name, at 68), listed per room the
  // same way.
  std::vector<RoomRecord> cranes, forceFields, guns;
  // Vehicle types (written beside the records that name them): the name, the model file name,
  // the flag word (bit 0: made with flags 0x48), the view value, the sight range and the
  // control-state type (-1 none, 1 a static piece).
  struct VehicleType {
    std::string name;
    std::string model;
    uint32_t flags = 0;
    float view = 60.0f;
    float sight = 20.0f;
    int16_t stateType = 0;
    std::string damagedModel = "";  // at 8: the model a damaged vehicle takes ("" none)
  };
  std::vector<VehicleType> vehicleTypes;
  // Script-addressable 12-byte records (the root's table at 32): a name at 0 ("" none), a
  // vehicle type at 4 (-1 none) and the mission object at 8. Tripwires and mines are placed from
  // such records, vehicles made from those with a type.
  struct Record12 {
    std::string name;
    int32_t object = -1;
    int32_t vehicleType = -1;
  };
  std::vector<Record12> records12;
  // A record naming an object; answers its index.
  int32_t addRecord12(const std::string& name, int32_t object, int32_t vehicleType = -1);

  // Camera curves (204 bytes): a name ("" none), one Hermite segment (start, start tangent, end
  // tangent, end; the tangents as stored, a tenth of their size), the node count, the
  // orientations at the two ends (row-major, translation ignored), the next curve of its chain
  // (-1 none) and its room id. The length is left 0: the mission start measures it.
  struct Curve {
    std::string name;
    float points[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int32_t nodes = 1;
    float startOrient[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float endOrient[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t next = -1;
    int16_t room = 0;
    // A straight segment from a to b (tangents along it).
    static Curve line(const std::string& name, const std::array<float, 3>& a, const std::array<float, 3>& b,
                      int16_t room);
  };
  std::vector<Curve> curves;
  // Camera points (32 bytes, by index): the mission object placing them, travel and keep view.
  struct CameraPoint {
    int32_t object = -1;
    int32_t travel = 0;
    int32_t keepView = 1;
  };
  std::vector<CameraPoint> cameraPoints;
  // Camera zones (128 bytes, by index): subject and target as named entries (indices into
  // records12, -1 none), the box about the centre in the zone's frame, its Euler angles, the
  // flags (bit 0 frame the player, bit 1 ride a lift), the own camera point and the rail curve
  // (-1 none), and the words of the record in order.
  struct Zone {
    int32_t subject = -1;
    float box[6] = {-1, -1, -1, 1, 1, 1};
    float angles[3] = {0, 0, 0};
    float centre[3] = {0, 0, 0};
    int32_t target = -1;
    uint32_t flags = 1;
    int32_t point = -1;
    int32_t useLimit = 0;
    float minFocal = 0.5f, maxFocal = 4.0f;
    int32_t curve = -1;
    float lead = 0;
    int32_t railKeepView = 1, direct = 1, fovMode = 0;
    int32_t handoverCut = 0, handoverTravel = 0, handoverFov1 = 0, handoverFov2 = 0;
    int32_t noMirror = 0, noFightPriority = 0;
  };
  std::vector<Zone> zones;

  int32_t addObject(float x, float y, float z, int32_t room, uint32_t flags = 0);
  // A level group of that bundle stem; answers its index.
  int32_t addGroup(const std::string& file, uint8_t readMode = 0);
  // A mission room (the next room id) of that name in a group; answers its id.
  int32_t addRoom(const std::string& name, int32_t group);
  int32_t addScript(const ScriptAsm& code, uint32_t flags = 0);
  // A whole character type of that model; answers its index.
  int32_t addCharacterType(const std::string& model, const CharTypeSpec& record);
  // A character of a type placed at a point of a room (its mission object); answers its index.
  int32_t addCharacter(const std::string& name, int32_t type, float x, float y, float z, int32_t room);
  // A character group of those characters; answers its index.
  int32_t addCharacterGroup(const std::vector<int32_t>& members);

  // The data block with its fix-ups (the body of the "DSMW" chunk).
  ChunkBody body() const;
  // The whole file: the chunk and "TERM".
  std::vector<uint8_t> file() const;
  // Offsets of records inside body(), for tests that poke at them.
  uint32_t tableOffset(int32_t table) const;
  uint32_t recordOffset(int32_t table, int32_t index) const;

 private:
  uint32_t rec(int32_t table, int32_t index) const;
  void writeSecurityTables(ChunkBody& b) const;
  void writePlacedTables(ChunkBody& b) const;
  void writeRoomRecords(ChunkBody& b) const;
  void writeCameraTables(ChunkBody& b) const;
  mutable std::vector<uint32_t> tableAt_;
};

// The smallest mission that starts: one room (id 0, group 0 "demo_room"), the player standing
// in it, a start-up script that registers start point `startPoint` whose script loads group 0,
// a trigger of type 8 on group 0, and a proximity trigger (type 0, distance 3) on a marker
// object 1 unit from the player whose script ends the mission with result 1.
MissionWriter tinyMission(int32_t startPoint = 0, const std::string& roomName = "demo_room");

// The character type of a guard of the tables' type index 1 (a sight of 12, a hearing of 8, the
// soldier's alert timers).
CharTypeSpec guardType();

}  // namespace toollib
