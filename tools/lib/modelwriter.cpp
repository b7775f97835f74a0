// Writers of model, level-of-detail, shadow and animation bodies and files.
#include "modelwriter.h"

#include <cmath>

#include "core/xmath.h"
#include "render/model.h"
#include "render/xbresource.h"

namespace toollib {

namespace {
// A material record's stage count, stage array slot and final-blend kind.
constexpr uint32_t kMaterialStageCount = 0x3C, kMaterialStages = 0x40, kMaterialBlend = 0x44;
}  // namespace

// Appends each table at the current end of the body and points its slot at the offset where the
// table starts, so a slot must be set from the size taken before the data is written. The bone
// tables run parallel: entry i of each belongs to bone i.
ChunkBody modelBodyFrom(const ModelSpec& spec) {
  ChunkBody b = modelBody(spec.name, spec.flags, spec.shareName);
  const uint32_t n = uint32_t(spec.bones.size());
  // Bone, mount, light and glass counts are stored in one byte each, so a spec may hold at most
  // 255 of each.
  b.w.bytes[MODEL_OFF_BONE_COUNT] = uint8_t(n);
  b.w.bytes[MODEL_OFF_BODY_BONES] = uint8_t(n);
  b.w.bytes[MODEL_OFF_TEXTURES_NEEDED] = spec.texturesNeeded;
  b.w.bytes[MODEL_OFF_MOUNT_COUNT] = uint8_t(spec.mounts.size());
  if (!spec.textureSet.empty()) b.setSlot(MODEL_OFF_RESOURCE_NAME, b.text(spec.textureSet));
  // Rounds the end up to a multiple of 4, as 16-bit tables and texts can end between words: three
  // parents take 6 bytes, padded to 8.
  auto align = [&] { b.padTo((b.size() + 3) & ~3u); };
  if (n) {
    align();
    b.setSlot(MODEL_OFF_PARENTS, b.size());
    for (const BoneSpec& s : spec.bones) b.w.u16(uint16_t(s.parent));
    align();
    b.setSlot(MODEL_OFF_BONE_IDS, b.size());
    for (const BoneSpec& s : spec.bones) b.w.u32(s.id);
    b.setSlot(MODEL_OFF_MIRRORS, b.size());
    // A negative mirror means the bone has no counterpart, and it is written as its own mirror.
    for (uint32_t i = 0; i < n; ++i) b.w.u16(uint16_t(spec.bones[i].mirror < 0 ? i : spec.bones[i].mirror));
    align();
    b.setSlot(MODEL_OFF_REST_POSE, b.size());
    for (const BoneSpec& s : spec.bones) {
      for (float f : s.restRotation) b.w.f32(f);
      for (float f : {1.0f, 1.0f, 1.0f, 1.0f}) b.w.f32(f);
      for (float f : s.restTranslation) b.w.f32(f);
      b.w.f32(0);
    }
    b.setSlot(MODEL_OFF_FRAMES, b.size());
    for (const BoneSpec& s : spec.bones) {
      for (const auto* q : {&s.f1, &s.f1, &s.f2, &s.f2})  // F0 and F3 as F1 and F2
        for (float f : *q) b.w.f32(f);
    }
    b.setSlot(MODEL_OFF_EVENT_WORDS, b.size());
    for (const BoneSpec& s : spec.bones) b.w.u32(s.eventWord);
    if (spec.arcs) {
      b.setSlot(MODEL_OFF_BONE_TYPES, b.size());
      for (const BoneSpec& s : spec.bones) b.w.u32(s.arcTypes);
      b.setSlot(MODEL_OFF_BONE_ARCS, b.size());
      for (const BoneSpec& s : spec.bones) {
        for (float f : s.arcDirection) b.w.f32(f);
        b.w.f32(s.arcRadius);
      }
    }
    if (spec.restMatrices) {
      // The model-space matrices are kept for a second pass, because the table of inverses can
      // only start once the local matrices are all written.
      std::vector<xmathMatrix> world(n);
      b.setSlot(MODEL_OFF_REST_LOCAL, b.size());
      for (uint32_t i = 0; i < n; ++i) {
        const BoneSpec& s = spec.bones[i];
        const xmathQuaternion q{s.restRotation[0], s.restRotation[1], s.restRotation[2], s.restRotation[3]};
        const xmathVector t{s.restTranslation[0], s.restTranslation[1], s.restTranslation[2]};
        xmathMatrix local;
        xmathQuaternionToMatrix(&q, &t, &local);
        for (float f : local.m) b.w.f32(f);
        // A parent's matrix is ready only if its index is lower, so parents must be listed before
        // their children; otherwise the bone is treated as a root.
        if (s.parent >= 0 && uint32_t(s.parent) < i) xmathMultiplyMatrix(&local, &world[s.parent], &world[i]);
        else world[i] = local;
      }
      b.setSlot(MODEL_OFF_SKIN, b.size());
      for (uint32_t i = 0; i < n; ++i) {
        xmathMatrix inv;
        // The inverse takes a point from model space into the bone's own space: with unrotated
        // bones one unit apart along y, bone 2 rests at y 2 and its inverse moves points down by
        // 2.
        xmathInverseMatrixQuick(&world[i], &inv);
        for (float f : inv.m) b.w.f32(f);
      }
    }
  }
  b.putf(MODEL_OFF_SKELETON_SIZE, spec.skeletonSize);
  for (int k = 0; k < 3; ++k) b.putf(0x40 + 4 * uint32_t(k), spec.sphereCentre[k]);
  b.putf(0x4C, spec.sphereRadius);
  b.putf(0x6C, spec.pointRange);
  b.putf(0x70, spec.spotRange);
  if (!spec.lights.empty()) {
    align();
    b.w.bytes[MODEL_OFF_LIGHT_COUNT] = uint8_t(spec.lights.size());
    b.setSlot(MODEL_OFF_LIGHTS, b.size());
    for (const LightRecordSpec& l : spec.lights) {
      for (float f : l.position) b.w.f32(f);
      b.w.u32(uint32_t(l.decayRate));
      for (float f : l.colour) b.w.f32(f);
      b.w.f32(l.intensity);
      for (float f : l.direction) b.w.f32(f);
      b.w.f32(l.coneHalfAngle);
      b.w.f32(l.dropoff);
      b.w.u32(uint32_t(l.type));
      b.w.u32(l.flags);
      b.w.f32(l.period);
      b.w.f32(l.phase);
      b.w.f32(0);
    }
  }
  if (spec.boxes) {
    uint32_t collision = b.size();
    b.zeros(COLLISION_OFF_BOXES + 4);
    b.setSlot(MODEL_OFF_COLLISION, collision);
    b.setSlot(collision + COLLISION_OFF_BOXES, b.size());
    for (const BoneSpec& s : spec.bones) {
      for (float f : s.boxMin) b.w.f32(f);
      for (float f : s.boxMax) b.w.f32(f);
    }
  }
  if (!spec.glass.empty()) {
    align();
    b.w.bytes[MODEL_OFF_GLASS_COUNT] = uint8_t(spec.glass.size());
    b.setSlot(MODEL_OFF_GLASS, b.size());
    for (const GlassDefSpec& g : spec.glass) {
      const uint32_t start = b.size();
      for (float f : g.matrix) b.w.f32(f);
      for (const auto& c : g.corners) b.w.f32(c[0]), b.w.f32(c[1]);
      for (const auto& c : g.uvs) b.w.f32(c[0]), b.w.f32(c[1]);
      for (float f : g.colourA) b.w.f32(f);
      b.w.f32(0);
      for (float f : g.colourB) b.w.f32(f);
      b.zeros(36);
      for (float f : g.plane) b.w.f32(f);
      for (const auto& e : g.edges)
        for (float f : e) b.w.f32(f);
      b.w.u16(uint16_t(g.texture));
      b.w.u8(uint8_t(g.bone));
      b.w.u8(0);
      b.w.u8(g.fence);
      // Fills the record to its fixed size, so that pane i starts i * GLASS_PANE_SIZE after the
      // first. The fields above must not outgrow that size, or the unsigned difference wraps.
      b.zeros(GLASS_PANE_SIZE - (b.size() - start));
    }
  }
  if (!spec.mounts.empty()) {
    uint32_t at = b.size();
    // The whole array is reserved before the fields are put, since the names are appended at the
    // end and would otherwise fall between the records.
    b.zeros(spec.mounts.size() * MOUNT_POINT_SIZE);
    b.setSlot(MODEL_OFF_MOUNTS, at);
    for (size_t i = 0; i < spec.mounts.size(); ++i) {
      uint32_t m = at + uint32_t(i) * MOUNT_POINT_SIZE;
      for (int k = 0; k < 3; ++k) b.putf(m + 4 * uint32_t(k), spec.mounts[i].offset[k]);
      for (int k = 0; k < 4; ++k) b.putf(m + 16 + 4 * uint32_t(k), spec.mounts[i].rotation[k]);
      b.put16(m + 0x20, uint16_t(spec.mounts[i].bone));
      b.put32(m + 0x24, spec.mounts[i].kind);
      if (!spec.mounts[i].name.empty()) b.setSlot(m + 12, b.text(spec.mounts[i].name));
    }
  }
  return b;
}

// Lets textureSetBody lay out the material records with their names, then fills in each record's
// remaining fields in place and appends the stage arrays at the end.
ChunkBody textureSetBodyFrom(const std::string& name, const std::string& file, uint32_t textureCount,
                             const std::vector<MaterialSpec>& materials) {
  std::vector<std::string> names;
  for (const MaterialSpec& m : materials) names.push_back(m.name);
  ChunkBody b = textureSetBody(name, file, textureCount, names);
  if (materials.empty()) return b;
  // The offset is copied out as a number, which stays valid when the appended stages make the byte
  // buffer move.
  const uint32_t first = le::u32(b.w.bytes.data() + 24);  // the slot of the material array
  for (size_t i = 0; i < materials.size(); ++i) {
    const MaterialSpec& m = materials[i];
    const uint32_t at = first + uint32_t(i) * MATERIAL_SIZE;
    b.put32(at + kMaterialStageCount, uint32_t(m.stages.size()));
    b.put32(at + kMaterialBlend, m.blend);
    b.put32(at + MATERIAL_OFF_FLAGS, m.flags);
    if (m.stages.empty()) continue;
    b.padTo((b.size() + 3) & ~3u);
    b.setSlot(at + kMaterialStages, b.size());
    for (const MaterialSpec::Stage& st : m.stages) b.w.u32(st.texture), b.w.u32(st.addressU), b.w.u32(st.addressV);
  }
  return b;
}

// Lays out the fixed record first, since counts, palettes and slots are put into it by offset,
// then appends the sections and names behind it. An empty list leaves its slot zero.
ChunkBody lodBodyFrom(const LodSpec& spec) {
  ChunkBody b;
  b.zeros(LOD_RECORD_SIZE);
  b.putf(0, spec.distance);
  b.put16(LOD_OFF_OPAQUE_COUNT, uint16_t(spec.opaque.size()));
  b.put16(LOD_OFF_TRANSPARENT_COUNT, uint16_t(spec.transparent.size()));
  auto sections = [&](uint32_t slotAt, const std::vector<PrimSpec>& prims) {
    if (prims.empty()) return;
    uint32_t at = b.size();
    b.zeros(prims.size() * PRIM_SECTION_SIZE);
    for (size_t i = 0; i < prims.size(); ++i) {
      uint32_t s = at + uint32_t(i) * PRIM_SECTION_SIZE;
      const PrimSpec& p = prims[i];
      b.put16(s + PRIM_SECTION_OFF_FLAGS, p.flags);
      b.put32(s + PRIM_SECTION_OFF_VERTEX_STREAM, p.vertexBuffer);
      b.put32(s + PRIM_SECTION_OFF_INDEX_BUFFER, p.indexBuffer);
      b.put32(s + PRIM_SECTION_OFF_MATERIAL, p.material);
      b.put32(s + PRIM_SECTION_OFF_SHADER_ID, uint32_t(p.shaderId));
      b.put32(s + PRIM_SECTION_OFF_SHADER_DESC, p.shaderDescriptor[0]);
      b.put32(s + PRIM_SECTION_OFF_SHADER_DESC + 4, p.shaderDescriptor[1]);
      b.put32(s + PRIM_SECTION_OFF_START_VERTEX, p.startVertex);
      b.put32(s + PRIM_SECTION_OFF_VERTEX_COUNT, p.vertexCount);
      b.put32(s + PRIM_SECTION_OFF_START_INDEX, p.startIndex);
      b.put32(s + PRIM_SECTION_OFF_BONE_PALETTE, p.bonePalette);
      b.put32(s + PRIM_SECTION_OFF_PRIM_TYPE, p.primType);
      b.put32(s + PRIM_SECTION_OFF_PRIM_COUNT, p.primCount);
      b.put32(s + PRIM_SECTION_OFF_DRAW_FLAGS, p.drawFlags);
    }
    b.setSlot(slotAt, at);
  };
  // Palettes sit inside the fixed record at full width, so entry 2 of palette 1 is word
  // LOD_PALETTE_BONES + 2 of the lists, however short palette 0 is. Palettes and bones beyond the
  // limits are dropped.
  for (size_t p = 0; p < spec.palettes.size() && p < LOD_PALETTES; ++p) {
    const auto& bones = spec.palettes[p];
    const size_t n = bones.size() < LOD_PALETTE_BONES ? bones.size() : LOD_PALETTE_BONES;
    b.put32(LOD_OFF_PALETTE_COUNTS + 4 * uint32_t(p), uint32_t(n));
    for (size_t i = 0; i < n; ++i)
      b.put32(LOD_OFF_PALETTE_LISTS + (uint32_t(p) * LOD_PALETTE_BONES + uint32_t(i)) * 4, bones[i]);
  }
  sections(LOD_OFF_OPAQUE, spec.opaque);
  sections(LOD_OFF_TRANSPARENT, spec.transparent);
  // A non-zero override replaces the true count while the name list keeps its real length; 0 means
  // that there is no override.
  b.put32(LOD_OFF_MATERIAL_COUNT,
          spec.materialCountOverride ? spec.materialCountOverride : uint32_t(spec.materials.size()));
  if (!spec.materials.empty()) {
    uint32_t at = b.size();
    b.zeros(spec.materials.size() * 4);
    b.setSlot(LOD_OFF_MATERIAL_NAMES, at);
    for (size_t i = 0; i < spec.materials.size(); ++i) b.setSlot(at + uint32_t(i) * 4, b.text(spec.materials[i]));
  }
  if (!spec.mesh.empty()) b.setSlot(LOD_OFF_RESOURCE_NAME, b.text(spec.mesh));
  return b;
}

// Writes the header fields first, then appends tracks, event channels, ground keys, ranges and
// root path, pointing a header slot at each.
ChunkBody animBodyFrom(const AnimSpec& spec) {
  ChunkBody b = animBody(spec.name, spec.shareName, spec.flags);
  b.put16(ANIM_OFF_ID, spec.id);
  b.put16(ANIM_OFF_TRACK_COUNT, uint16_t(spec.tracks.size()));
  b.put16(ANIM_OFF_CHANNEL_COUNT, uint16_t(spec.channels.size()));
  b.put16(ANIM_OFF_GROUND_COUNT, uint16_t(spec.groundKeys.size()));
  b.putf(ANIM_OFF_DURATION, spec.duration);
  b.putf(ANIM_OFF_FRAME_TIME, spec.frameTime);
  b.putf(ANIM_OFF_SKELETON_SIZE, spec.skeletonSize);
  for (int k = 0; k < 3; ++k) b.putf(ANIM_OFF_TOTAL_MOTION + 4 * uint32_t(k), spec.totalMotion[k]);
  b.putf(ANIM_OFF_TOTAL_TURN, spec.totalMotion[3]);
  auto align = [&] { b.padTo((b.size() + 3) & ~3u); };
  align();
  if (!spec.tracks.empty()) {
    uint32_t tracks = b.size();
    // The track records are reserved as one array, because each track's keys are appended while
    // the records are being filled.
    b.zeros(spec.tracks.size() * ANIM_TRACK_SIZE);
    b.setSlot(ANIM_OFF_TRACKS, tracks);
    for (size_t t = 0; t < spec.tracks.size(); ++t) {
      const TrackSpec& tr = spec.tracks[t];
      const ANIM_KEY_LAYOUT layout = animKeyLayout(tr.channels);
      // A stride of 0 takes the layout's own key size; a larger one leaves zero bytes between
      // keys, and one smaller than the layout would let keys overlap.
      const uint32_t stride = tr.stride ? tr.stride : layout.size;
      const uint32_t at = tracks + uint32_t(t) * ANIM_TRACK_SIZE;
      b.put16(at, tr.bone);
      b.put16(at + 2, tr.channels);
      b.put16(at + 4, uint16_t(tr.keys.size()));
      b.put16(at + 6, uint16_t(stride));
      // Keys start two bytes past a multiple of 4, so that nothing depends on their address.
      b.padTo(((b.size() + 3) & ~3u) + 2);
      const uint32_t keys = b.size();
      b.zeros(tr.keys.size() * stride);
      b.setSlot(at + ANIM_TRACK_OFF_KEYS, keys);
      for (size_t k = 0; k < tr.keys.size(); ++k) {
        const KeySpec& key = tr.keys[k];
        const uint32_t p = keys + uint32_t(k) * stride;
        b.put16(p, key.frame);
        b.w.bytes[p + 2] = key.curveMode;
        b.w.bytes[p + 3] = key.linearity;
        // A layout offset of 0 means the channel is absent; no real channel can sit there, as the
        // frame, curve mode and linearity take the first four bytes.
        if (layout.rotation) b.put32(p + layout.rotation, key.rotation);
        if (layout.scale)
          for (int c = 0; c < 3; ++c) b.put16(p + layout.scale + 2 * c, uint16_t(key.scale[c]));
        if (layout.translation)
          for (int c = 0; c < 3; ++c) b.putf(p + layout.translation + 4 * c, key.translation[c]);
      }
    }
  }
  // The last keys can end two bytes past a multiple of 4, so the end is rounded up again before
  // the 32-bit tables.
  align();
  if (!spec.channels.empty()) {
    const uint32_t list = b.size();
    b.zeros(spec.channels.size() * 4);
    b.setSlot(ANIM_OFF_CHANNELS, list);
    for (size_t c = 0; c < spec.channels.size(); ++c) {
      b.setSlot(list + uint32_t(c) * 4, b.size());
      const auto& run = spec.channels[c];
      for (size_t k = 0; k < run.size(); ++k) {
        b.w.u16(run[k].bone);
        b.w.u16(run[k].frame);
        // A run's length is not stored; the flag on its last entry marks the end, so each run
        // needs at least one event.
        b.w.u32(run[k].word | (k + 1 == run.size() ? ANIM_EVENT_LAST : 0));
      }
    }
  }
  if (!spec.groundKeys.empty()) {
    b.setSlot(ANIM_OFF_GROUND, b.size());
    for (const auto& g : spec.groundKeys)
      for (float f : g) b.w.f32(f);
  }
  if (spec.ranges && !spec.tracks.empty()) {
    b.setSlot(ANIM_OFF_RANGES, b.size());
    // Six floats for each track, all NaN, so sums and products that take them in become NaN too.
    for (size_t i = 0; i < spec.tracks.size() * 6; ++i) b.w.f32(std::nanf(""));
  }
  if (!spec.rootPath.empty()) {
    b.w.bytes[ANIM_OFF_PATH_COUNT] = uint8_t(spec.rootPath.size());
    b.setSlot(ANIM_OFF_PATH, b.size());
    for (const auto& point : spec.rootPath)
      for (float f : point) b.w.f32(f);
  }
  return b;
}

// Writes one ANIM chunk for each animation, numbered from 1 in the given order, and terminates the
// stream before taking its bytes; an empty list gives the terminator alone.
std::vector<uint8_t> animationFile(const std::vector<AnimSpec>& anims, uint16_t version) {
  ChunkStream s;
  int32_t n = 0;
  for (const AnimSpec& a : anims) s.relocChunk("ANIM", animBodyFrom(a), version, ++n);
  s.term();
  return s.bytes();
}

// Works as animationFile does, but each SHAD chunk holds a level-of-detail body.
std::vector<uint8_t> shadowFile(const std::vector<LodSpec>& shadows, uint16_t version) {
  ChunkStream s;
  int32_t n = 0;
  for (const LodSpec& l : shadows) s.relocChunk("SHAD", lodBodyFrom(l), version, ++n);
  s.term();
  return s.bytes();
}

// Makes a chain in which each bone hangs on the one before: three bones get the parents -1, 0 and
// 1. Parents thus precede their children, as the rest matrices in modelBodyFrom need.
ModelSpec boneChain(const char* name, uint32_t bones, float length, uint32_t flags) {
  ModelSpec m;
  m.name = name;
  m.flags = flags;
  m.restMatrices = true;
  for (uint32_t b = 0; b < bones; ++b) {
    BoneSpec s;
    s.parent = int16_t(int32_t(b) - 1);
    // The first 31 bones get one bit each, up to 1 << 30; from bone 31 on the ids count up from
    // 0x101F.
    s.id = b < 31 ? 1u << b : 0x1000u + b;
    if (b) s.restTranslation = {0, length, 0};
    m.bones.push_back(s);
  }
  return m;
}

}  // namespace toollib

namespace toollib {
// Builds a w by h pane centred on x, y, z and turned by yaw about the y axis, with matrix, plane
// and edges derived from the same axes so that they agree. At yaw 0 the normal is +z; a quarter
// turn makes it +x and the right axis -z.
GlassDefSpec glassPane(float w, float h, float x, float y, float z, int8_t bone, uint8_t fence, float yaw) {
  GlassDefSpec g;
  const float c = std::cos(yaw), s = std::sin(yaw);
  // Rows: the pane's x (right), y (up) and z (normal) axes, then its centre.
  const float right[3] = {c, 0, -s}, up[3] = {0, 1, 0}, normal[3] = {s, 0, c}, centre[3] = {x, y, z};
  for (int k = 0; k < 3; ++k) g.matrix[k] = right[k], g.matrix[4 + k] = up[k], g.matrix[8 + k] = normal[k];
  g.matrix[12] = x, g.matrix[13] = y, g.matrix[14] = z, g.matrix[15] = 1;
  const float hw = w * 0.5f, hh = h * 0.5f;
  const float corners[4][2] = {{-hw, hh}, {hw, hh}, {hw, -hh}, {-hw, -hh}};
  for (int k = 0; k < 4; ++k) g.corners[k][0] = corners[k][0], g.corners[k][1] = corners[k][1];
  auto d = [&](const float* n) { return n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2]; };
  for (int k = 0; k < 3; ++k) g.plane[k] = normal[k];
  g.plane[3] = d(normal);
  const float down[3] = {0, -1, 0}, left[3] = {-right[0], -right[1], -right[2]};
  const float* normals[4] = {up, right, left, down};
  const float halves[4] = {hh, hw, hw, hh};
  for (int e = 0; e < 4; ++e) {
    for (int k = 0; k < 3; ++k) g.edges[e][k] = normals[e][k];
    // The edge normals point into the pane, so up belongs to the bottom edge and right to the left
    // one; a point p is within an edge when n . p is at least the stored distance. With height 2
    // and centre y 5, up stores 5 - 1 = 4 and down stores -5 - 1 = -6, which together bound y to 4
    // through 6.
    g.edges[e][3] = d(normals[e]) - halves[e];
  }
  g.bone = bone;
  g.fence = fence;
  return g;
}
}  // namespace toollib
