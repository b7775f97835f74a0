// The soldier definitions' state graphs: every state a soldier can come to, through the tables'
// transitions, his return state or the holds and carries that other characters put him in, has a
// way out.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ai/Stateai.h"
#include "ai/controlstate.h"
#include "ai/stateaineeds.h"
#include "ai/statehooks.h"

namespace {

TEST(SoldierTables, NoStateASoldierCanReachLeavesHimThereForGood) {
  size_t walked = 0;
  for (int32_t type : {0, 1, 2, 10, 12, 16, 21, 26}) {
    const CONTROL_STATE_DEF* d = controlStateDefFor(type);
    if (!d) continue;
    SCOPED_TRACE(type);
    std::set<const CONTROL_STATE*> seen;
    std::vector<const CONTROL_STATE*> todo;
    auto add = [&](const CONTROL_STATE* s) {
      if (s && s != CS_STATE_QUEUED && s != CS_STATE_RETURN && seen.insert(s).second) todo.push_back(s);
    };
    add(d->defaultState);
    add(d->stanceState);
    // A return with none set leads to the definition's return state, else the soldiers' branch.
    add(d->returnState ? d->returnState : &soldierReturnBranch);
    for (const CONTROL_STATE* s : {&stateAiHeld, &stateAiCarriedA, &stateAiCarriedB, &stateAiBody, &stateAiTwitchEnd})
      add(s);
    while (!todo.empty()) {
      const CONTROL_STATE* s = todo.back();
      todo.pop_back();
      for (int32_t i = 0; i < s->transitionCount; ++i) add(controlStateTransitionTarget(&s->transitions[i]));
    }
    walked += seen.size();
    for (const CONTROL_STATE* s : seen) {
      bool out = s->update != 0;
      for (int32_t i = 0; !out && i < s->transitionCount; ++i)
        out = controlStateTransitionTarget(&s->transitions[i]) != nullptr;
      EXPECT_TRUE(out) << s->name << " has neither a transition nor an update";
    }
  }
  EXPECT_GT(walked, 100u) << "the soldier tables were walked";
}

// Every soldier definition lets his body's bones take part in the bone collision between
// characters: with none the hero's punches and kicks pass through him and he cannot be beaten.
TEST(SoldierTables, EverySoldierDefinitionsBonesTakePartInBoneCollision) {
  std::vector<const CONTROL_STATE_DEF*> defs;
  for (const CONTROL_STATE_DEF& d : gSoldierDefs) defs.push_back(&d);
  defs.push_back(&gSoldierDefE);
  for (const CONTROL_STATE_DEF* d : defs) {
    SCOPED_TRACE(d->name);
    EXPECT_EQ(d->boneCollisionMask, 0x67FC79Eu);
  }
}

}  // namespace
