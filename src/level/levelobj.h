#pragma once
// Level objects: the record every placed thing of a level has (characters, doors, pickups and
// the rest), with the fields the layers above and beside it read, and the active list the
// per-frame passes walk.
#include <cstdint>

struct SCENE_OBJECT;
struct AI_DATA;

// The third flag word: out of the world.
constexpr uint32_t LEVEL_OBJECT_OUT_OF_WORLD = 0x1000;

struct LEVEL_OBJECT {
  SCENE_OBJECT* sceneObject = nullptr;  // its placement gives the object's position
  uint32_t flags[4] = {};               // the four flag words
  AI_DATA* ai = nullptr;                // null for a level object that is not a character
  uint8_t classByte = 0;                // 0: a character
  uint8_t pickupKind = 0;
  int16_t room = -1;
  float health = 0.0f;
  float maxHealth = 0.0f;
  float tuning = 0.0f;                  // a per-frame value the vitals set and the characters read
  int32_t naviTriangle = -1;            // its navigation triangle, -1 for none
  uint8_t roomLost = 0;                 // its room went away under it
  uint8_t wantsVolumeTest = 0;          // asks for a collision-volume test this frame
  LEVEL_OBJECT* nextActive = nullptr;   // the active list

  // ---- what the control-state machine reads and writes ----
  void (*update)(LEVEL_OBJECT* object) = nullptr;  // the per-frame function
  uint32_t guardWord = 0;        // bit 0: a state change is under way
  uint32_t typeFlags = 0;        // bit 18 alerted, bit 19 follows the state, bit 31 a soldier's return
  uint32_t objStateFlags = 0;    // bit 20 cleared by every control-state update
  uint32_t behaviourFlags = 0;   // bit 27: no landing dust
  uint32_t worldFlags = 0;       // bit 6 the soldier fight's mark, bit 12 taken out of the world
  int32_t typeId = 0;            // the character type
  void* grabLink = nullptr;      // holding or held
  const void* floor = nullptr;   // the floor triangle it stands on, null for none
  uint8_t floorSurface = 0;      // that floor's surface id (bits 0-4 of its surface byte)
  float floorHeight = 0.0f;
};

// The head of the active list.
extern LEVEL_OBJECT* gLevelObjectActiveList;

void levelObjectUpdateAll();
void levelObjectReleaseAll();
void levelObjectPlayerStep();
void levelObjectUpdateVisibility(LEVEL_OBJECT* object);
void levelObjectUpdateVisualEffects();

// Installs the object's per-frame function.
void levelObjectSetUpdateFunction(LEVEL_OBJECT* object, void (*update)(LEVEL_OBJECT* object));
// Whether the object stands on a lift.
bool liftIsStandingOn(LEVEL_OBJECT* object);
