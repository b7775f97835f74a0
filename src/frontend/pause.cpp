// The hardware freeze of the modal in-game screens and the panel's plain rectangle.
#include "frontend/pause.h"

#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/platform/vyx/plat.h"
#include "render/xbprim.h"
#include "sound/music.h"
#include "sound/snddrv.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"
#include "sound/sndsys.h"

void (*gModalRefreshVisibility)() = nullptr;

namespace {
void rumbleOff() {
  inputClearRumble();
  inputSetRumble(&gPad, 0, 0);
}
}  // namespace

void pauseFreezeHardware() {
  plat_debug_printf("pauseFreezeHardware\n");
  rumbleOff();
  musicPause();
  // The requests made this frame take effect before the channels stop.
  sndemit_update_all();
  sndscript_update_all();
  sndsys_update();
  snddrv_poll_channels();
  sndsys_pause_all();
  gGameFlags |= GAME_FLAG_HARDWARE_FROZEN;
}

void pauseFreezeHardwareLeaveAudio() {
  plat_debug_printf("pauseFreezeHardwareLeaveAudio\n");
  sndsys_pause_all();
  rumbleOff();
  gGameFlags |= GAME_FLAG_HARDWARE_FROZEN;
}

void pauseUnfreezeHardware() {
  if (!(gGameFlags & GAME_FLAG_LEAVE_LEVEL)) {
    musicResume();
    sndsys_resume_all();
  }
  rumbleOff();
  gGameFlags &= ~GAME_FLAG_HARDWARE_FROZEN;
}

void pauseUnfreezeHardwareLeaveAudio() {
  rumbleOff();
  sndsys_resume_all();
  gGameFlags &= ~GAME_FLAG_HARDWARE_FROZEN;
}

void pauseDrawRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) {
  add_prim_2d_quad_gouraud(nullptr, x, y, 50200, width, height, colour, colour, colour, colour, 3);
}
