#pragma once
// Models, their levels of detail, shadows and animations. The bodies stay as the file lays them
// out (32-bit slots holding offsets within the body, validated once when the body arrives); the
// links the loader, the registry and the fix-up make at run time live in the native records here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/xmath.h"

struct LOD;
struct ANIMATION;
struct BONE_POSE;
struct CAMERA_TRACK;
struct ANIM_SHARE;
struct MeshVertexBuffer;
struct MeshIndexBuffer;
struct MODEL_LIGHT;
class CXBPackedResource;

// Offsets inside a model body.
constexpr uint32_t MODEL_BODY_MIN = 0xAC;
constexpr uint32_t MODEL_OFF_NAME = 0x00;
constexpr uint32_t MODEL_OFF_FLAGS = 0x04;
constexpr uint32_t MODEL_OFF_BONE_COUNT = 0x0C;
constexpr uint32_t MODEL_OFF_TEXTURES_NEEDED = 0x0F;
constexpr uint32_t MODEL_OFF_LIGHT_COUNT = 0x12;
constexpr uint32_t MODEL_OFF_BODY_BONES = 0x13;
constexpr uint32_t MODEL_OFF_SKIN = 0x14;
constexpr uint32_t MODEL_OFF_REST_LOCAL = 0x18;
constexpr uint32_t MODEL_OFF_PARENTS = 0x1C;
constexpr uint32_t MODEL_OFF_REST_POSE = 0x20;
constexpr uint32_t MODEL_OFF_COLLISION = 0x28;
constexpr uint32_t MODEL_OFF_MOUNT_COUNT = 0x3C;
constexpr uint32_t MODEL_OFF_GLASS_COUNT = 0x3F;
constexpr uint32_t MODEL_OFF_LIGHTS = 0x54;
constexpr uint32_t MODEL_OFF_FRAMES = 0x58;
constexpr uint32_t MODEL_OFF_BONE_IDS = 0x5C;
constexpr uint32_t MODEL_OFF_EVENT_WORDS = 0x60;
constexpr uint32_t MODEL_OFF_MIRRORS = 0x64;
constexpr uint32_t MODEL_OFF_MOUNTS = 0x68;
constexpr uint32_t MODEL_OFF_RESOURCE_NAME = 0x80;
constexpr uint32_t MODEL_OFF_GLASS = 0x8C;
constexpr uint32_t MODEL_OFF_SHARE_NAME = 0x90;
constexpr uint32_t MODEL_OFF_HALO_COUNT = 0x9C;
constexpr uint32_t MODEL_OFF_HALOS = 0xA0;
constexpr uint32_t MODEL_OFF_SKELETON_SIZE = 0x98;
constexpr uint32_t MODEL_OFF_SHADOW = 0x30;
// Per-bone electric-arc data: the type bits (u32 a bone) that body arcs choose bones by, and
// each bone's arc record (direction in the bone's space, three f32, then the f32 radius the end
// wanders by). Either slot 0: no such bones.
constexpr uint32_t MODEL_OFF_BONE_TYPES = 0x24;
constexpr uint32_t MODEL_OFF_BONE_ARCS = 0x50;
constexpr uint32_t MODEL_ARC_RECORD_SIZE = 16;
constexpr uint32_t COLLISION_OFF_BOXES = 0x24;
constexpr uint32_t BONE_POSE_SIZE = 48;
constexpr uint32_t BONE_FRAME_SIZE = 64;
constexpr uint32_t MOUNT_POINT_SIZE = 48;
constexpr uint32_t MODEL_LIGHT_SIZE = 72;
constexpr uint32_t GLASS_PANE_SIZE = 288;
constexpr uint32_t HALO_SIZE = 48;

constexpr uint32_t MODEL_FLAG_SKINNED = 0x1;
constexpr uint32_t MODEL_FLAG_GROUND = 0x4;
constexpr uint32_t MODEL_FLAG_LINKED = 0x8;
constexpr uint32_t MODEL_FLAG_BODY_BOUNDS = 0x10;
constexpr uint32_t MODEL_FLAG_UNLIT = 0x40 | 0x80;
constexpr uint32_t MODEL_FLAG_BOUNDS = 0x20000;
constexpr uint32_t MODEL_FLAG_FADE_HOLD = 0x80000;
constexpr uint32_t MODEL_FLAG_FADING_IN = 0x100000;
constexpr uint32_t MODEL_FLAG_FADING_OUT = 0x200000;
constexpr uint32_t MODEL_FLAG_SHARED_ANIMS = 0x800;

// Model whose name is given here, with the bin it was loaded into. Loose shadows read from shadow
// files are owned by the model (the bundle's are owned by its bin).
struct MODEL {
  uint8_t* body = nullptr;   // the MODE chunk's body, in its bin's bundle buffer
  uint32_t size = 0;
  const char* name = "";     // inside the body
  uint32_t flags = 0;
  uint16_t cutsceneSlot = 0xFFFF;  // slot of the last cutscene header before it in its bundle
  uint16_t drawOrder = 0;
  uint8_t bin = 0;
  uint8_t usageMark = 0;     // the mark of the last find or load that matched it
  float boundingRadius = 0.0f;
  uint32_t effectData = 0;   // owned by the renderer, cleared at registration
  LOD* lods = nullptr;       // ascending switch distance
  LOD* shadow = nullptr;
  ANIMATION* anims = nullptr;  // own animations, newest first
  MODEL* linked = nullptr;   // the model of the next MODE chunk flagged 0x8
  MODEL* next = nullptr;     // registry links
  MODEL* prev = nullptr;
  const char* shareName = nullptr;  // inside the body; null when none or once the share is gone
  ANIM_SHARE* share = nullptr;      // the bound share, null when none
  uint16_t userCount = 0;           // scene objects using the model
  CXBPackedResource* resource = nullptr;  // its texture-set resource once fixed up
  bool fixupSkipped = false;              // the fix-up found no texture set (logged once)
  std::unique_ptr<LOD> fileShadow;        // the shadow read from a shadow file, if any
  float fadeLevel = 1.0f;                 // shared by all its scene objects
  // Its light records, decoded from the body by the light module on first use; lights made from
  // the model share them, and their colours and animated brightness change at run time.
  std::shared_ptr<MODEL_LIGHT[]> lightRecords;
  uint32_t lightRecordCount = 0;
  bool glassRefused = false;  // a glass definition failed its checks: the model has no glass
  // A cutscene model whose records or emitters failed their checks plays without them.
  bool cutsceneRefused = false;
  // The run-time state of its effect records, one per record walked: on, and the particle system.
  struct CUTSCENE_EFFECT_STATE {
    uint8_t active = 0;
    uint32_t handle = 0;
  };
  std::vector<CUTSCENE_EFFECT_STATE> cutsceneEffects;

  uint32_t boneCount() const { return body ? body[MODEL_OFF_BONE_COUNT] : 0; }
  uint32_t bodyBoneCount() const { return body ? body[MODEL_OFF_BODY_BONES] : 0; }
};

// Cutscene models (those a cutscene file's header stamps) carry two arrays more, in two words
// of the body nothing else reads: the per-bone records (12 bytes a bone: a camera model's camera
// settings, whose second float is the half field of view in radians, or an effect carrier's
// effect records {u8 bone, u8 last-record flag, u8 not read, u8 active, effect name slot,
// particle-system handle}) and the head of the particle-emitter list (52-byte records {three f32
// row scales, f32 particle scale, f32 user parameter, f32 translation x, y, z, f32 Euler angles x,
// y, z, effect name slot, next slot}). The active byte and the handle of the file's effect records
// are never read: their run-time values live in the model's cutsceneEffects.
constexpr uint32_t MODEL_OFF_CUTSCENE_RECORDS = 0x24;
constexpr uint32_t MODEL_OFF_CUTSCENE_EMITTERS = 0x88;
constexpr uint32_t MODEL_FLAG_CUTSCENE_CAMERA = 0x20;
constexpr uint32_t MODEL_FLAG_EFFECT_CARRIER = 0x2000;
constexpr uint32_t CUTSCENE_RECORD_SIZE = 12;
constexpr uint32_t CUTSCENE_EMITTER_SIZE = 52;
constexpr uint32_t CUTSCENE_EMITTER_MAX = 32;  // the longest emitter list a model may carry

// The per-bone arrays and records of a model body (validated when the body arrived). A missing
// array reads as the neutral value given with each.
int32_t modelParent(const MODEL* model, uint32_t bone);      // -1 for a root or without parents
// A per-bone array of the body (perBone bytes a bone), null when the model has none.
const uint8_t* modelBoneArray(const MODEL* model, uint32_t slot, uint32_t perBone);
uint32_t modelMirrorBone(const MODEL* model, uint32_t bone);  // the bone itself without the array
void modelRestPose(const MODEL* model, uint32_t bone, BONE_POSE* out);  // identity without
xmathQuaternion modelBoneFrame(const MODEL* model, uint32_t bone, uint32_t which);  // F0..F3
bool modelRestLocal(const MODEL* model, uint32_t bone, xmathMatrix* out);  // false without the array
bool modelSkinMatrix(const MODEL* model, uint32_t bone, xmathMatrix* out);
uint32_t modelInitialEventWord(const MODEL* model, uint32_t bone);
// A bone's type bits for body arcs; 0 without the array.
uint32_t modelBoneTypeBits(const MODEL* model, uint32_t bone);
struct MODEL_ARC_RECORD {
  xmathVector direction;
  float radius;
};
// A bone's arc record; zero without the array.
MODEL_ARC_RECORD modelBoneArc(const MODEL* model, uint32_t bone);
float modelSkeletonSize(const MODEL* model);
uint32_t modelMountCount(const MODEL* model);
// Mount point i: its name (empty when none), bone, offset position and rotation, and the kind
// word at 0x24 (vehicles: 1 fixed wheel, 2 steering wheel, 16 rotating gun).
struct MODEL_MOUNT {
  const char* name;
  int16_t bone;
  xmathVector offset;
  xmathQuaternion rotation;
  uint32_t kind = 0;
};
MODEL_MOUNT modelMount(const MODEL* model, uint32_t index);
uint32_t modelGlassCount(const MODEL* model);
// Checks the model's glass definitions (texture below the textures needed, bone below the bone
// count or -1 for object space, fence byte 0 or 1, finite floats, unit normals, corners not on one
// line); answers why one fails, or null.
const char* modelGlassCheck(const MODEL* model);

// The cutscene arrays of a model (null or empty when it has none or they were refused).
// Checks a cutscene model's arrays: camera settings with a half field of view in (0, pi/2), effect
// records (walked up to the one flagged last, at most one a bone) on a bone of the model with a
// terminated name inside the body, an emitter list without a loop, of at most
// CUTSCENE_EMITTER_MAX finite records with names inside the body. Answers why they fail, or null.
const char* modelCutsceneCheck(const MODEL* model);
// The camera settings of a bone: its half field of view; false without a record.
bool modelCutsceneCameraHalfFov(const MODEL* model, uint32_t bone, float* halfFov);
struct MODEL_CUTSCENE_EFFECT {
  uint8_t bone;
  const char* name;
};
std::vector<MODEL_CUTSCENE_EFFECT> modelCutsceneEffects(const MODEL* model);
struct MODEL_CUTSCENE_EMITTER {
  xmathVector rowScale;
  float particleScale;
  float userParameter;
  xmathVector translation;
  xmathVector angles;
  const char* name;
};
std::vector<MODEL_CUTSCENE_EMITTER> modelCutsceneEmitters(const MODEL* model);

// Offsets inside a level-of-detail body.
constexpr uint32_t LOD_RECORD_SIZE = 1912;
constexpr uint32_t LOD_SHADOW_MIN = 0x28;  // what a shadow body must hold
constexpr uint32_t LOD_OFF_OPAQUE_COUNT = 0x04;
constexpr uint32_t LOD_OFF_TRANSPARENT_COUNT = 0x06;
constexpr uint32_t LOD_OFF_OPAQUE = 0x08;
constexpr uint32_t LOD_OFF_TRANSPARENT = 0x0C;
constexpr uint32_t LOD_OFF_MATERIAL_COUNT = 0x18;
constexpr uint32_t LOD_OFF_MATERIAL_NAMES = 0x1C;
constexpr uint32_t LOD_OFF_RESOURCE_NAME = 0x20;
constexpr uint32_t LOD_MAX_MATERIALS = 1400;
constexpr uint32_t PRIM_SECTION_SIZE = 104;
constexpr uint32_t PRIM_SECTION_OFF_FLAGS = 0x20;
constexpr uint32_t PRIM_SECTION_OFF_VERTEX_STREAM = 0x30;
constexpr uint32_t PRIM_SECTION_OFF_INDEX_BUFFER = 0x34;
constexpr uint32_t PRIM_SECTION_OFF_MATERIAL = 0x38;
constexpr uint32_t PRIM_SECTION_OFF_SHADER_ID = 0x3C;
constexpr uint32_t PRIM_SECTION_OFF_SHADER_DESC = 0x40;
constexpr uint32_t PRIM_SECTION_OFF_DRAW_FLAGS = 0x64;
// The rest of a section's draw part (the 56 bytes from its vertex stream on).
constexpr uint32_t PRIM_SECTION_OFF_START_VERTEX = 0x48;
constexpr uint32_t PRIM_SECTION_OFF_VERTEX_COUNT = 0x4C;
constexpr uint32_t PRIM_SECTION_OFF_START_INDEX = 0x50;
constexpr uint32_t PRIM_SECTION_OFF_BONE_PALETTE = 0x54;
constexpr uint32_t PRIM_SECTION_OFF_PRIM_TYPE = 0x58;
constexpr uint32_t PRIM_SECTION_OFF_OUTPUT_INDEX = 0x5C;
constexpr uint32_t PRIM_SECTION_OFF_PRIM_COUNT = 0x60;
// The draw flags word (two-sided, z bias) whose top byte is the type code the renderer draws
// with (1-6 from the stream, 7-12 indexed); the fix-up sets it to 10 for every model section.
constexpr uint32_t PRIM_SECTION_OFF_TYPE_CODE = 0x67;
// Twelve bone palettes of a level of detail: a u32 bone count each, then 38 u32 bone indices each.
constexpr uint32_t LOD_PALETTES = 12;
constexpr uint32_t LOD_PALETTE_BONES = 38;
constexpr uint32_t LOD_OFF_PALETTE_COUNTS = 0x28;
constexpr uint32_t LOD_OFF_PALETTE_LISTS = 0x58;
constexpr uint32_t MATERIAL_OFF_FLAGS = 0x48;

// What the fix-up links a drawable section to.
struct SECTION_LINK {
  const uint8_t* material = nullptr;  // the MATERIAL record in the model's texture set
  MeshVertexBuffer* vertexStream = nullptr;
  MeshIndexBuffer* indexBuffer = nullptr;
  int32_t shaderId = -1;
  uint32_t outputIndex = 0;  // the section's buffer in a skinned object's SKIN_OUTPUT
};
// The links of the sections of one body. A copy of a level of detail shares its original's
// sections, so it shares this record too and the sections are fixed up once.
struct LOD_SECTIONS {
  bool fixed = false;
  std::vector<SECTION_LINK> opaque;
  std::vector<SECTION_LINK> transparent;
};

struct LOD {
  uint8_t* base = nullptr;     // the LODY (or SHAD) body its offsets are relative to
  uint32_t size = 0;
  uint8_t* record = nullptr;   // the 1912-byte record: base itself, or the bin's copy
  float switchDistance = 0.0f;
  LOD* next = nullptr;
  CXBPackedResource* resource = nullptr;  // its mesh resource once fixed up
  uint8_t bin = 0;                        // the bin that owns this record
  std::shared_ptr<LOD_SECTIONS> sections = std::make_shared<LOD_SECTIONS>();
  std::vector<uint8_t> fileBody;          // the body of a shadow read from a shadow file
};

// Offsets inside an animation body.
constexpr uint32_t ANIM_BODY_MIN = 0x50;
constexpr uint32_t ANIM_OFF_NAME = 0x00;
constexpr uint32_t ANIM_OFF_SHARE_NAME = 0x04;
constexpr uint32_t ANIM_OFF_FLAGS = 0x08;
constexpr uint32_t ANIM_OFF_USERS = 0x0A;
constexpr uint32_t ANIM_OFF_PATH_COUNT = 0x0B;
constexpr uint32_t ANIM_OFF_TRACK_COUNT = 0x0C;
constexpr uint32_t ANIM_OFF_CHANNEL_COUNT = 0x0E;
constexpr uint32_t ANIM_OFF_ID = 0x10;
constexpr uint32_t ANIM_OFF_GROUND_COUNT = 0x12;
constexpr uint32_t ANIM_OFF_TRACKS = 0x14;
constexpr uint32_t ANIM_OFF_CHANNELS = 0x18;
constexpr uint32_t ANIM_OFF_GROUND = 0x1C;
constexpr uint32_t ANIM_OFF_DURATION = 0x20;
constexpr uint32_t ANIM_OFF_FRAME_TIME = 0x24;
constexpr uint32_t ANIM_OFF_RANGES = 0x40;
constexpr uint32_t ANIM_OFF_PATH = 0x48;
constexpr uint32_t ANIM_TRACK_SIZE = 16;
constexpr uint32_t ANIM_TRACK_OFF_KEYS = 12;
constexpr uint32_t ANIM_EVENT_KEY_SIZE = 8;
constexpr uint32_t ANIM_EVENT_LAST = 0x40000000u;
constexpr uint32_t GROUND_KEY_SIZE = 20;
constexpr uint32_t ANIM_RANGE_SIZE = 24;
constexpr uint32_t ROOT_PATH_POINT_SIZE = 16;
constexpr uint16_t ANIM_FLAG_BUNDLE = 0x2;
constexpr uint16_t ANIM_FLAG_RANGES = 0x8;
constexpr uint16_t ANIM_FLAG_SHARED = 0x40;
constexpr uint16_t CHANNEL_ROTATION = 0x1;
constexpr uint16_t CHANNEL_SCALE = 0x2;
constexpr uint16_t CHANNEL_TRANSLATION = 0x4;

struct ANIMATION {
  uint8_t* body = nullptr;
  uint32_t size = 0;
  const char* name = "";
  const char* shareName = nullptr;
  uint16_t flags = 0;
  uint8_t userCount = 0;  // objects playing it
  uint8_t bin = 0;        // the bin that owns this record
  ANIMATION* next = nullptr;
  ANIMATION* prev = nullptr;
  std::vector<uint8_t> fileBody;  // the body of an animation read from an animation file
  CAMERA_TRACK* cameraTracks = nullptr;  // the camera tracks the render camera may follow

  uint16_t id() const { return uint16_t(body[ANIM_OFF_ID] | (body[ANIM_OFF_ID + 1] << 8)); }
};

// What playback reads of an animation body.
constexpr uint32_t ANIM_OFF_TOTAL_MOTION = 0x30;
constexpr uint32_t ANIM_OFF_TOTAL_TURN = 0x3C;
constexpr uint32_t ANIM_OFF_SKELETON_SIZE = 0x4C;
constexpr uint16_t ANIM_FLAG_LOOPS = 0x1;
constexpr uint16_t ANIM_FLAG_AIRBORNE = 0x20;
constexpr uint16_t ANIM_FLAG_ROOT_PATH = 0x80;
constexpr uint16_t ANIM_FLAG_AIRBORNE_KEYS = 0x200;
float animDuration(const ANIMATION* a);
float animFrameTime(const ANIMATION* a);
float animSkeletonSize(const ANIMATION* a);
uint32_t animTrackCount(const ANIMATION* a);
const uint8_t* animTrack(const ANIMATION* a, uint32_t index);  // the 16-byte record
const uint8_t* animTrackKeys(const ANIMATION* a, const uint8_t* track);
uint32_t animChannelCount(const ANIMATION* a);
const uint8_t* animChannel(const ANIMATION* a, uint32_t index);  // its first event key
uint32_t animGroundCount(const ANIMATION* a);
// Ground key i: end time, velocity x, y, z, turn rate.
void animGroundKey(const ANIMATION* a, uint32_t index, float out[5]);
void animTotalMotion(const ANIMATION* a, xmathVector* motion, float* turn);
uint8_t* animRanges(const ANIMATION* a);  // the range records, null without
// The root path's points (16 bytes each: x, y, z, time), null without; *count their number.
const uint8_t* animRootPath(const ANIMATION* a, uint32_t* count);

struct ANIM_SHARE {
  std::string name;
  uint32_t bin = 0;
  ANIMATION* head = nullptr;
};

// Where the parts of a key lie, from the key's start, for a track's channel flags: 0 for a part
// the key does not hold. The translation starts on the next multiple of 4 from the key's start.
struct ANIM_KEY_LAYOUT {
  uint32_t rotation = 0;
  uint32_t scale = 0;
  uint32_t translation = 0;
  uint32_t size = 4;  // the bytes the key needs; a track's stride is at least this
};
ANIM_KEY_LAYOUT animKeyLayout(uint16_t channelFlags);

// The 2048 (cos, sin) pairs of the half angles pi/2 - i*pi/2048.
extern const float (&gAnimHalfAngles)[2048][2];
// A packed rotation (11, 11 and 10 bits) as a unit quaternion.
xmathQuaternion animUnpackRotation(uint32_t packed);

// Validation of bodies as they arrive. Each returns null when every count, index, offset and
// text of the body lies inside it and is consistent, else why the body was refused.
const char* modelValidateBody(const uint8_t* body, uint32_t size);
const char* lodValidateBody(const uint8_t* body, uint32_t size, uint32_t minimum = LOD_RECORD_SIZE);
const char* animValidateBody(const uint8_t* body, uint32_t size);

// The registry of loaded models, newest first.
extern MODEL* gModelHead;
extern bool gPreviewMode;          // the model previewer reads its files without the "data\" prefix
extern uint64_t gModelMemory;      // bytes of shadows read from shadow files
extern uint64_t gAnimationMemory;  // bytes of animations read from animation files

void modelRegistryAdd(MODEL* model);
void modelRegistryRemove(MODEL* model);
// 0.5 without per-bone boxes, else the longest of the bones' farthest box corners from the
// origin. False when the collision data does not lie inside the model's body.
bool modelBoundingRadius(const MODEL* model, float& radius);

int32_t modelCompareNames(const char* a, const char* b);
MODEL* modelFind(const char* name, uint8_t usageMark, bool restricted, uint32_t bin);
MODEL* modelFindInBin(const char* name, uint8_t usageMark, uint32_t bin, bool mustExist);
MODEL* modelLoad(const char* name, uint8_t usageMark, uint32_t bin);

// Reads an animation file into the model's own list; the last animation read, or null when the
// file cannot be opened or holds none. An id other than -1 replaces every animation's id.
ANIMATION* modelLoadAnimationFile(MODEL* model, const char* path, int32_t id);
// Reads a shadow file "data\<name>" into the model's shadow level of detail.
void modelLoadShadowFile(MODEL* model, const char* name);
// The same two over a relocatable file held in memory (what the file holds, byte for byte).
ANIMATION* modelReadAnimations(MODEL* model, const uint8_t* data, uint32_t size, int32_t id, const char* path);
void modelReadShadows(MODEL* model, const uint8_t* data, uint32_t size, const char* path);

// Discards a model: refused while scene objects still use it; its linked model first, the
// resources of its levels of detail, shadow and texture set, then (unless it is itself a linked
// model) its own animations and its registry place. Returns the next model of the registry.
MODEL* modelDiscard(MODEL* model);
void modelDiscardUnused();
// Unlinks an animation from the model's own list, frees one read from a file; returns the next.
ANIMATION* modelDiscardAnimation(MODEL* model, ANIMATION* animation);

int32_t modelFindBoneIndex(const MODEL* model, uint32_t boneId);
uint32_t modelGetBoneId(const MODEL* model, int32_t index);
// Widens the range records of an animation flagged for them with every rotation key's swing and
// twist in the frame of its bone.
void animComputeJointRanges(const MODEL* model, ANIMATION* animation);
