#pragma once
// The writer of cutscene files (".cut"): a chunk bundle that holds, per slot, a CUTS chunk with
// the slot's 10-byte header and then the slot's models (with their animations) through the model
// writer. Cutscene models carry their per-bone records (camera settings or effect records) and
// their particle-emitter list in the two body words render/model.h names.
#include <cstdint>
#include <string>
#include <vector>

#include "modelwriter.h"

namespace toollib {

struct CutsceneHeaderSpec {
  uint8_t slot = 1;
  uint8_t weather = 0;       // bit 0 snow effects, bit 1 snow, bit 2 rain
  uint8_t screenEffect = 0;  // 0 means 5
  uint8_t flags = 0;         // bit 0 colour filter, 1 loop, 2 own scene, 3 front
  uint8_t byte4 = 0;
  uint8_t filter[5] = {};
};
struct CutsceneEffectSpec {
  uint8_t bone = 0;
  std::string name;
};
struct CutsceneEmitterSpec {
  float rowScale[3] = {1, 1, 1};
  float particleScale = 0;
  float userParameter = 0;
  float translation[3] = {0, 0, 0};
  float angles[3] = {0, 0, 0};
  std::string name;
};
struct CutsceneModelSpec {
  ModelSpec model;                          // flags 0x20 the camera, 0x2000 an effect carrier
  std::vector<float> halfFovs;              // camera settings, one a bone (radians)
  std::vector<CutsceneEffectSpec> effects;  // effect records
  bool lastFlag = true;                     // the last effect record carries the last-record flag
  std::vector<CutsceneEmitterSpec> emitters;
  std::vector<AnimSpec> anims;              // ANIM chunks after the model
};
struct CutsceneSlotSpec {
  CutsceneHeaderSpec header;
  std::vector<CutsceneModelSpec> models;
};

ChunkBody cutsceneHeaderBody(const CutsceneHeaderSpec& header);
ChunkBody cutsceneModelBody(const CutsceneModelSpec& spec);
std::vector<uint8_t> cutsceneFile(const std::vector<CutsceneSlotSpec>& slots);

// An animation of id 0 lasting the given seconds (frames of 1/30 s) whose event channels set
// the words on the bones at the frames: {bone, frame, word} each, one channel a bone.
AnimSpec cutsceneAnimation(const std::string& name, float seconds, const std::vector<EventSpec>& events = {});
// A camera model of `bones` bones with camera settings of the half fields of view given (the
// last repeated for the bones beyond), playing `seconds` with bone `activeBone` marked active.
CutsceneModelSpec cutsceneCamera(const std::string& name, uint32_t bones, const std::vector<float>& halfFovs,
                                 float seconds, uint32_t activeBone);
// An effect carrier of one bone per effect (plus a root) whose animation of `seconds` turns each
// effect's bone on at frame `onFrame` and off again at `offFrame` (never when 0).
CutsceneModelSpec cutsceneEffectCarrier(const std::string& name, const std::vector<std::string>& effects, float seconds,
                                        uint16_t onFrame, uint16_t offFrame = 0);

// The demo set's "data\cutscene12.cut": slots 1 and 2 (a camera, a carrier and a "SKY" model
// each), with a slot-0 model shared by both.
std::vector<uint8_t> demoCutsceneFile();

}  // namespace toollib
