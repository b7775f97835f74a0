#pragma once
// Joint limits: the range of swing (two angles) and twist of each body part relative to its
// parent bone, the lookups by bone id, widening the ranges from a live pose, clamping a pose into
// them, drawing them as cones, printing the table as source text, and the "DOF Ranges" page of
// the debug inspector that drives these on the player's scene object.
#include <cstdint>
#include <string>

struct SCENE_OBJECT;
struct ANIMATION;
struct MODEL;
struct INSPECTOR_MENU;

struct DOF_BODYPART_DETAILS {
  uint32_t boneId;
  const char* boneName;
  uint32_t otherSideBoneId;
  const char* displayName;
  uint32_t hero;      // 1 for the player character's body
  float minimum[3];   // swing x, swing y, twist z (radians); NaN: no limit yet
  float maximum[3];
  float rest[3];
};
constexpr int32_t BONEDESCRIPTION_NUMBER_TOTAL = 1;
extern DOF_BODYPART_DETAILS sDOFArray[BONEDESCRIPTION_NUMBER_TOTAL];
// The no-limit value the resets write.
float dofNoLimit();

DOF_BODYPART_DETAILS* dofGetBodyPartDetails(uint32_t boneId, uint32_t hero);
DOF_BODYPART_DETAILS* dofGetBodyPartDetailsForBone(const SCENE_OBJECT* object, int32_t bone, uint32_t hero);
// The table dump, written to the debug print; the Format forms return the text.
std::string dofFormatFloat(float value, bool more);
std::string dofFormatRecord(const DOF_BODYPART_DETAILS* record);
void dofPrintFloat(float value, bool more);
void dofPrintRecord(const DOF_BODYPART_DETAILS* record);
void dofPrintTable();
void dofExpandRangesFromBone(const SCENE_OBJECT* object, int32_t bone);
void dofExpandRangesFromPose(const SCENE_OBJECT* object);
void dofClampBone(SCENE_OBJECT* object, int32_t bone, int32_t parent, const DOF_BODYPART_DETAILS* record);
void dofClampPose(SCENE_OBJECT* object);
// The range block is six floats (minimum swing x, y, twist, then the maximum), or null.
void dofDrawCone(const SCENE_OBJECT* object, const DOF_BODYPART_DETAILS* record, const float* rangeBlock);
ANIMATION* dofFindIkAnimation(const SCENE_OBJECT* object);
int32_t dofFindAnimBoneTrack(const MODEL* model, const ANIMATION* animation, uint32_t boneId);
void dofRegisterDebugPage(INSPECTOR_MENU* parent);
void dofUpdateDebugPage(int32_t enable);

// The page's state (the inspector edits it).
struct DOF_PAGE {
  uint32_t bodyPart = 0x80000;
  int64_t boundId = -1;
  uint32_t registered = 0;
  uint32_t resetBone = 0, resetAll = 0, widen = 0, clamp = 0, drawAll = 0, animationCones = 0, print = 0, copy = 0;
};
extern DOF_PAGE gDofPage;
