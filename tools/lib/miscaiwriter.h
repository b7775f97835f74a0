#pragma once
// What the small mission objects need of a mission and of models: point lists, a spawner's
// character group, named boxes, a curve, placed scenery (types 15 and 19), pickups that become
// incendiary devices (kind 32) and spinning lights (kind 34), and the six spike models.
#include <cstdint>
#include <string>
#include <vector>

#include "missionwriter.h"
#include "modelwriter.h"

namespace toollib {

// A point list (a mission route) of the points, each in the room given (or, for -1, room 0
// below x 10 and room 1 from there, as the corridor lies); answers its index.
int32_t miscAiPointList(MissionWriter& m, const std::vector<std::array<float, 3>>& points, int32_t room = -1);
// A point list of n points a step apart along x from (x0, 0, z).
int32_t miscAiPointRow(MissionWriter& m, int32_t n, float x0, float z, float step = 1.0f, int32_t room = -1);
// A character group of the characters, named; answers its index.
int32_t miscAiCharacterGroup(MissionWriter& m, const std::string& name, const std::vector<int32_t>& members);
// A named box about the centre (half sizes given) whose subject is a new mission object at the
// centre in the room; answers the box's index (its subject is m.boxes[i].subject).
int32_t miscAiNamedBox(MissionWriter& m, const std::string& name, const std::array<float, 3>& centre,
                       const std::array<float, 3>& half, int32_t room);
// A straight curve from a to b; answers its index.
int32_t miscAiCurve(MissionWriter& m, const std::string& name, const std::array<float, 3>& a,
                    const std::array<float, 3>& b, int16_t room);
// A placed item of type 15 (animated scenery) or 19 (a plain scene object) of the model name
// (without ".mdl") at the point of the room; answers its index in placedItems.
int32_t miscAiPlacedScenery(MissionWriter& m, uint32_t type, const std::string& model, const std::array<float, 3>& at,
                            int32_t room);
// A placed pickup of the kind on a model class of the model file at the point: its model class,
// its mission object, its placed entry and its item kind. Answers the placed entry's index (a
// script names the object by it).
int32_t miscAiPickup(MissionWriter& m, uint8_t kind, const std::string& modelFile, const std::array<float, 3>& at,
                     int32_t room);
// A mission object named by a script-addressable record (a pipe, a thing to ride a curve);
// answers the record's index.
int32_t miscAiNamedObject(MissionWriter& m, const std::string& name, const std::array<float, 3>& at, int32_t room,
                          float yaw = 0);

// The six spike models of the creature's arena ("spike_large", "spike_large_explode",
// "spike_medium", "spike_small", "spike_tiny", "spike_tiny_explode", each ".mdl"): two bones.
std::vector<ModelSpec> spikeModelSpecs();
// Their animation 0 (played once when one lands and when it shatters), 0.5 s long.
AnimSpec spikeAnimSpec();
// A small prop of two bones (the device, the light, the scenery).
ModelSpec miscPropModelSpec(const std::string& name);

}  // namespace toollib
