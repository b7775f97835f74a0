// Placeholders for calls into this subsystem made before it is built. Each records its name
// (core/pending.h) and does nothing else; the work that builds a call's module removes it here.
#include "core/gamestate.h"
#include "core/main.h"
#include "core/pending.h"
#include "pc/pcrend.h"

#include "render/neighbours.h"

#include "render/Print.h"
#include "render/all.h"
#include "render/object.h"
#include "render/renderxbox.h"
#include "render/text.h"
#include "render/vramtex.h"
#include "render/world.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"
#include "render/xbresource.h"



#include "render/xbworld.h"
#include "render/sceneneeds.h"


// --- called by the Direct3D back end before their modules land ---
#include "pc/pcneeds.h"

// placeholder until the animations' foot events land: none
int32_t objectGetAnimFootEventTimes(const ANIMATION*, float* times, int32_t max, uint32_t* firstSide) {
  PENDING_CALL();
  if (max > 0) times[0] = -1.0f;
  if (firstSide) *firstSide = 0;
  return 0;
}

// placeholder until the script-driven camera settings land
#include "render/camera.h"
void cameraSetModeParams(CAMERA*, const float*) { PENDING_CALL(); }
void cameraSetFogValues(CAMERA*, float, float) { PENDING_CALL(); }
void cameraSetFogColours(CAMERA*, float, float, const uint8_t*) { PENDING_CALL(); }
void cameraFadeToColour(CAMERA*, int32_t, int32_t, int32_t, float, int32_t) { PENDING_CALL(); }

// placeholder until the room animation handler lands: the choices are recorded
#include <cstdio>
void objectSetRoomAnimHandler(SCENE_OBJECT*, int32_t first, int32_t second) {
  PENDING_CALL();
  char text[64];
  std::snprintf(text, sizeof text, "objectSetRoomAnimHandler %d %d", int(first), int(second));
  pending::record(text);
}
