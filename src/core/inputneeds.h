#pragma once
// What the device layer and the pads use of the game above them: the shared state words
// (core/gamestate.h), the inspector's hold on the menu buttons, and three calls that the game
// installs as hooks at start-up. Until a hook is installed its call does nothing.
#include <cstdint>

#include "core/gamestate.h"
#include "core/inspector.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/settings.h"
#include "host/win32.h"

struct LEVEL_OBJECT;

struct INPUT_GAME_HOOKS {
  // Fires a level object's trigger (the waggle's thirds and its end: 54, 55, 56).
  void (*fireObjectTrigger)(LEVEL_OBJECT* object, int32_t triggerType);
  // Ends an electrocution of the object when its waggle ends.
  void (*stopElectrocution)(LEVEL_OBJECT* object);
  // Any change of the pad's buttons restarts the front end's attract countdown.
  void (*resetAttractTimer)();
};
void inputSetGameHooks(const INPUT_GAME_HOOKS& hooks);
const INPUT_GAME_HOOKS& inputGameHooks();
