// Cutscene files: CUTS headers and cutscene models through the model writer.
#include "cutscenewriter.h"

#include "render/model.h"

namespace toollib {

ChunkBody cutsceneHeaderBody(const CutsceneHeaderSpec& h) {
  return bytesBody({h.slot, h.weather, h.screenEffect, h.flags, h.byte4, h.filter[0], h.filter[1], h.filter[2],
                    h.filter[3], h.filter[4]});
}

ChunkBody cutsceneModelBody(const CutsceneModelSpec& spec) {
  ChunkBody b = modelBodyFrom(spec.model);
  // Rounds the size up to a multiple of four, so 45 becomes 48 and 48 stays. Name texts can leave
  // the body at any length, hence the call before each record block.
  auto align = [&] { b.padTo((b.size() + 3) & ~3u); };
  const uint32_t bones = uint32_t(spec.model.bones.size());
  // Camera settings and effect records share one slot word, so a spec with both gets only the
  // camera settings.
  if (!spec.halfFovs.empty()) {
    align();
    b.setSlot(MODEL_OFF_CUTSCENE_RECORDS, b.size());
    for (uint32_t i = 0; i < bones; ++i) {
      b.w.f32(0);
      // Bones past the end of the list reuse its last value: two values over four bones are
      // written as first, second, second, second. The list is not empty here, so size() - 1 cannot
      // wrap.
      b.w.f32(spec.halfFovs[i < spec.halfFovs.size() ? i : spec.halfFovs.size() - 1]);
      b.w.f32(0);
    }
  } else if (!spec.effects.empty()) {
    align();
    b.setSlot(MODEL_OFF_CUTSCENE_RECORDS, b.size());
    std::vector<uint32_t> names;
    for (size_t i = 0; i < spec.effects.size(); ++i) {
      b.w.u8(spec.effects[i].bone);
      // No record count is written; the second byte is 1 on the last record alone, and on none
      // when lastFlag is false.
      b.w.u8(spec.lastFlag && i + 1 == spec.effects.size() ? 1 : 0);
      b.w.u8(0);
      b.w.u8(0);
      names.push_back(b.reserveSlot());
      b.w.u32(0);
    }
    // The names follow the complete array, which keeps the records contiguous; each reserved slot
    // is then pointed at its text.
    for (size_t i = 0; i < spec.effects.size(); ++i) b.setSlot(names[i], b.text(spec.effects[i].name));
  }
  if (!spec.emitters.empty()) {
    align();
    std::vector<uint32_t> at, nameSlots;
    for (const CutsceneEmitterSpec& e : spec.emitters) {
      at.push_back(b.size());
      for (float f : e.rowScale) b.w.f32(f);
      b.w.f32(e.particleScale);
      b.w.f32(e.userParameter);
      for (float f : e.translation) b.w.f32(f);
      for (float f : e.angles) b.w.f32(f);
      nameSlots.push_back(b.reserveSlot());
      b.w.u32(0);  // next, set below
    }
    b.setSlot(MODEL_OFF_CUTSCENE_EMITTERS, at[0]);
    // The link lies 48 bytes into an emitter, after eleven floats (44 bytes) and the 4-byte name
    // slot. The last emitter keeps the 0 written above, which ends the list.
    for (size_t i = 0; i + 1 < at.size(); ++i) b.setSlot(at[i] + 48, at[i + 1]);
    for (size_t i = 0; i < spec.emitters.size(); ++i) b.setSlot(nameSlots[i], b.text(spec.emitters[i].name));
  }
  return b;
}

std::vector<uint8_t> cutsceneFile(const std::vector<CutsceneSlotSpec>& slots) {
  ChunkStream s;
  for (const CutsceneSlotSpec& slot : slots) {
    s.chunk("CUTS", cutsceneHeaderBody(slot.header), 1);
    for (const CutsceneModelSpec& m : slot.models) {
      s.chunk("MODE", cutsceneModelBody(m));
      for (const AnimSpec& a : m.anims) s.chunk("ANIM", animBodyFrom(a));
    }
  }
  s.term();
  return s.bytes();
}

AnimSpec cutsceneAnimation(const std::string& name, float seconds, const std::vector<EventSpec>& events) {
  AnimSpec a;
  a.name = name;
  a.id = 0;
  a.duration = seconds;
  a.frameTime = 1.0f / 30.0f;
  for (const EventSpec& e : events) {
    bool placed = false;
    // Looks for the channel whose first event has the same bone. front() is valid because a
    // channel is created with one event in it. Events stay in the order given, with no sorting by
    // frame, so bones 1, 1, 2 make two channels.
    for (auto& channel : a.channels)
      if (channel.front().bone == e.bone) {
        channel.push_back(e);
        placed = true;
      }
    if (!placed) a.channels.push_back({e});
  }
  return a;
}

CutsceneModelSpec cutsceneCamera(const std::string& name, uint32_t bones, const std::vector<float>& halfFovs,
                                 float seconds, uint32_t activeBone) {
  CutsceneModelSpec c;
  c.model = boneChain(name.c_str(), bones, 1.0f, MODEL_FLAG_CUTSCENE_CAMERA);
  c.halfFovs = halfFovs;
  c.anims.push_back(cutsceneAnimation(name + "_move", seconds, {{uint16_t(activeBone), 0, 0x20000000u}}));
  return c;
}

CutsceneModelSpec cutsceneEffectCarrier(const std::string& name, const std::vector<std::string>& effects, float seconds,
                                        uint16_t onFrame, uint16_t offFrame) {
  CutsceneModelSpec c;
  // One bone more than there are effects: bone 0 is the root, and effect i sits on bone i + 1. The
  // record stores that number in a byte, which limits a carrier to 255 effects.
  c.model = boneChain(name.c_str(), uint32_t(effects.size()) + 1, 1.0f, MODEL_FLAG_EFFECT_CARRIER);
  std::vector<EventSpec> events;
  for (size_t i = 0; i < effects.size(); ++i) {
    const uint16_t bone = uint16_t(i + 1);
    c.effects.push_back({uint8_t(bone), effects[i]});
    // The word 0 at frame 0 keeps the effect off until onFrame. With 15 and 60 at 30 frames a
    // second, it is on from 0.5 s to 2 s.
    events.push_back({bone, 0, 0});
    events.push_back({bone, onFrame, 0x2000});
    if (offFrame) events.push_back({bone, offFrame, 0});
  }
  c.anims.push_back(cutsceneAnimation(name + "_fx", seconds, events));
  return c;
}

std::vector<uint8_t> demoCutsceneFile() {
  std::vector<CutsceneSlotSpec> slots(3);
  // Set explicitly because the header's slot defaults to 1.
  slots[0].header.slot = 0;
  CutsceneModelSpec shared;
  shared.model = boneChain("cut_ground", 1);
  slots[0].models.push_back(shared);
  for (uint8_t n = 1; n <= 2; ++n) {
    CutsceneSlotSpec& s = slots[n];
    s.header.slot = n;
    const std::string tag = "cut" + std::to_string(n);
    // n is also the active bone, so slot 1 uses bone 1 with 0.45 and slot 2 uses bone 2 with 0.5;
    // the three bones cover both.
    s.models.push_back(cutsceneCamera(tag + "_camera", 3, {0.4f, 0.45f, 0.5f}, 4.0f, n));
    s.models.push_back(cutsceneEffectCarrier(tag + "_props", {"clawspark", "BUBBLES"}, 4.0f, 15, 60));
    CutsceneModelSpec sky;
    sky.model = boneChain((tag + "_SKY").c_str(), 1);
    s.models.push_back(sky);
  }
  return cutsceneFile(slots);
}

}  // namespace toollib
