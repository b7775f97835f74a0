// The list of registered models, their bounding radius and their discarding.
#include "render/model.h"

#include <cmath>

#include "core/le.h"
#include "core/platform/vyx/plat.h"
#include "render/chunkfile.h"
#include "render/xbresource.h"

MODEL* gModelHead = nullptr;

void modelRegistryAdd(MODEL* model) {
  model->prev = nullptr;
  model->next = gModelHead;
  if (gModelHead) gModelHead->prev = model;
  gModelHead = model;
}

void modelRegistryRemove(MODEL* model) {
  if (model->prev) model->prev->next = model->next;
  else if (gModelHead == model) gModelHead = model->next;
  if (model->next) model->next->prev = model->prev;
  model->next = model->prev = nullptr;
}

bool modelBoundingRadius(const MODEL* m, float& radius) {
  radius = 0.5f;
  uint32_t collision = le::u32(m->body + MODEL_OFF_COLLISION);
  if (collision == 0) return true;
  uint32_t bones = m->body[MODEL_OFF_BONE_COUNT];
  uint32_t boxesSlot;
  if (!chunkSlotOffset(m->body, m->size, MODEL_OFF_COLLISION, COLLISION_OFF_BOXES + 4, boxesSlot)) return false;
  uint32_t boxes = le::u32(m->body + boxesSlot + COLLISION_OFF_BOXES);
  if (boxes == 0 || bones == 0) return true;
  const uint8_t* b = chunkSlotSpan(m->body, m->size, boxesSlot + COLLISION_OFF_BOXES, uint64_t(bones) * 24);
  if (!b) return false;
  float best = 0.0f;
  for (uint32_t i = 0; i < bones; ++i, b += 24) {
    float v[3];
    for (int k = 0; k < 3; ++k) v[k] = std::fmax(std::fabs(le::f32(b + 4 * k)), std::fabs(le::f32(b + 12 + 4 * k)));
    best = std::fmax(best, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  }
  radius = best;
  return true;
}

ANIMATION* modelDiscardAnimation(MODEL* model, ANIMATION* a) {
  ASSERT(a->userCount == 0, "Can't discard animation! Still running on some objects!");
  ANIMATION* next = a->next;
  if (a->prev) a->prev->next = a->next;
  else if (model->anims == a) model->anims = a->next;
  if (a->next) a->next->prev = a->prev;
  a->next = a->prev = nullptr;
  // Records of a bundle stay in its bin; only loose records would be freed here.
  if (!(a->flags & ANIM_FLAG_BUNDLE)) delete a;
  return next;
}

MODEL* modelDiscard(MODEL* m) {
  MODEL* next = m->next;
  if (m->linked) modelDiscard(m->linked);
  auto releaseLod = [](LOD* l) {
    if (l && l->resource) {
      l->resource->release();
      l->resource = nullptr;
    }
  };
  for (LOD* l = m->lods; l; l = l->next) releaseLod(l);
  releaseLod(m->shadow);
  if (m->resource) {
    m->resource->release();
    m->resource = nullptr;
  }
  if (m->flags & MODEL_FLAG_LINKED) return next;
  for (ANIMATION* a = m->anims; a;) a = modelDiscardAnimation(m, a);
  modelRegistryRemove(m);
  return next;
}
