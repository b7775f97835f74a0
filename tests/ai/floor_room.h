#pragma once
// Room 0 of a test scene built from a floor plan of 1 m cells (the plan is its navigation mesh),
// for the AI tests that walk characters on real floors. A floor built again replaces the one
// before; the models of dropped floors are kept until the scene that held their rooms has been
// reaped, and release() then lets them go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "collision/room.h"
#include "collision/roommodel.h"
#include "naviwriter.h"
#include "render/model.h"
#include "roommodelwriter.h"

namespace ai_test {

class FloorRoom {
 public:
  explicit FloorRoom(const char* modelName) : name_(modelName) {}
  bool built() const { return model_ != nullptr; }
  // rows along +z from (x0, z0): '.' floor, '#' none.
  void build(SCENE* scene, const std::vector<std::string>& rows, float x0, float z0) {
    drop();
    roomInit();
    toollib::NaviFloorPlan p;
    p.rows = rows;
    p.x0 = x0, p.z0 = z0;
    toollib::RoomModelSpec spec;
    spec.navi = toollib::naviFromFloorPlan(p);
    spec.meshMin = {-100, -100, -100}, spec.meshMax = {100, 100, 100};
    bytes_ = toollib::roomModelBytes(spec);
    model_ = std::make_unique<MODEL>();
    model_->name = name_;
    model_->next = gModelHead;
    if (gModelHead) gModelHead->prev = model_.get();
    gModelHead = model_.get();
    ASSERT_TRUE(roomModelAttach(model_.get(), bytes_.data(), bytes_.size()));
    ASSERT_NE(roomCreate(scene, name_, 0, 0), nullptr);
  }
  void drop() {
    if (!model_) return;
    roomReleaseRenderObjects();
    roomDestroyAll();
    MODEL* x = model_.get();
    if (x->prev) x->prev->next = x->next;
    else gModelHead = x->next;
    if (x->next) x->next->prev = x->prev;
    x->prev = x->next = nullptr;
    retired_.push_back(std::move(model_));
    retiredBytes_.push_back(std::move(bytes_));
  }
  // After the scene is torn down: the dropped floors' models go.
  void release() {
    for (auto& model : retired_) roomModelDetach(model.get());
    retired_.clear();
  }

 private:
  const char* name_;
  std::unique_ptr<MODEL> model_;
  std::vector<uint8_t> bytes_;
  std::vector<std::unique_ptr<MODEL>> retired_;
  std::vector<std::vector<uint8_t>> retiredBytes_;
};

}  // namespace ai_test
