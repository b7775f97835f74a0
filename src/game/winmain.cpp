// The entry point: opens the game window, reads the settings file and the archives, runs the
// game and closes the archives; and the graphics start-up of the start-up sequence.
#include "game/winmain.h"

#include <cstdio>
#include <cstdlib>

#include "core/platform/asyncfile.h"
#include "core/platform/vyx/pcfile.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/settings.h"
#include "game/mainloop.h"
#include "pc/pcrend.h"
#include "pc/pcshaders.h"
#include "render/xbresource.h"

void pc_graphics_startup() {
  async_startup();
  if (rend_init() != 0) {
    MessageBox(gMainWindow,
               "No 3D Hardware was found on your system. This game requires a 3D graphics accelerator to run.",
               "Ravvikorn's Vendrok: No Hardware Found", MB_ICONHAND);
    // _Exit runs no exit handlers and need not flush the C streams, so pending output is written
    // first.
    std::fflush(nullptr);
    std::_Exit(-1);
  }
  gGammaScale = 1.0f;
  // Clears to opaque black and presents it, so the window has a defined picture before any game
  // frame is drawn.
  rend_clear_viewport(7, 0xFF000000u);
  rend_present();
  rend_set_default_states();
  xbresource_reset_table();
  shaders_set(0, nullptr);
}

int WinMain(HINSTANCE instance, HINSTANCE previous, char*, int) {
  if (previous) return 0;
  gMainInstance = instance;
  pc_create_window(instance);
  pc_startup_config();
  // This value stands as the exit code when no window could be created.
  int result = 1;
  if (gMainWindow) {
    ShowWindow(gMainWindow, SW_SHOWDEFAULT);
    UpdateWindow(gMainWindow);
    SetFocus(gMainWindow);
    ShowCursor(false);
    SetCursor(nullptr);
    SetForegroundWindow(gMainWindow);
    // Lets the window handle the messages caused by showing and focusing it before it is
    // activated.
    pc_pump_messages();
    SetActiveWindow(gMainWindow);
    pc_pump_messages();
    gMainThread = GetCurrentThread();
    char empty[1] = {0};
    char* argv[1] = {empty};
    result = mainGameEntry(0, argv);
    // Tested again because the window may have been closed, and the handle cleared, while the game
    // ran.
    if (gMainWindow) {
      DestroyWindow(gMainWindow);
      gMainWindow = nullptr;
    }
    UnregisterClass(kPcWindowClassName, instance);
  }
  // Outside the window test, so the archives are closed on the path without a window too.
  pcfile_close_archives();
  return result;
}
