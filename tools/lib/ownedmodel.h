#pragma once
// A model and its animations written by our writers and held in place, with the native records
// the registry would hold for them after a load. The bodies stay where the records point.
#include <deque>
#include <vector>

#include "modelwriter.h"
#include "render/chunkfile.h"
#include "render/model.h"

namespace toollib {

struct OwnedModel {
  std::vector<uint8_t> body;
  MODEL model;
  std::deque<std::vector<uint8_t>> animBodies;
  std::deque<ANIMATION> anims;

  explicit OwnedModel(const ModelSpec& spec) {
    body = modelBodyFrom(spec).w.bytes;
    model.body = body.data();
    model.size = uint32_t(body.size());
    chunkSlotText(model.body, model.size, MODEL_OFF_NAME, model.name);
    model.flags = spec.flags;
  }
  // Adds an animation at the head of the model's own list.
  ANIMATION* add(const AnimSpec& spec) {
    animBodies.push_back(animBodyFrom(spec).w.bytes);
    std::vector<uint8_t>& b = animBodies.back();
    anims.emplace_back();
    ANIMATION* a = &anims.back();
    a->body = b.data();
    a->size = uint32_t(b.size());
    chunkSlotText(a->body, a->size, ANIM_OFF_NAME, a->name);
    a->flags = spec.flags;
    a->next = model.anims;
    if (model.anims) model.anims->prev = a;
    model.anims = a;
    return a;
  }
};

}  // namespace toollib
