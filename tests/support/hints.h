#pragma once
// The hint box's gate held open (the setting on, mission 1, the hints enabled, no request
// waiting), so that a test sees a hint asked for as the box's request and its text.
#include "core/gamestate.h"
#include "core/platform/vyx/settings.h"
#include "frontend/hud.h"

namespace test_support {

inline void openHintGate() {
  gInfoDialogs = 1;
  gMission = (gMission & ~0xFFFFu & ~(1u << 17)) | 1u;
  gMission1HintsEnabled = 1;
  gDialogueBoxRequest = 0;
}
// The hint asked for since the gate was opened, 0 when none.
inline int32_t hintAsked() { return gDialogueBoxRequest ? dialogueBoxPendingText() : 0; }

}  // namespace test_support
