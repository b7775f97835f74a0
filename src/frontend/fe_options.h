#pragma once
// The option and bonus hubs and the settings screens of the front end: the options hub, the
// settings screen (volumes, 3D sound, tips), the controller screen, the bonus hub, the gallery hub
// and the jukebox. Their inits are declared with the other screens' (fe_screen.h).
#include <cstdint>

// The start-up defaults (volumes applied, high-score table, vibration, evades, initials) that
// the settings screen's Restore Default runs again; installed by the game. Without it Restore
// Default resets only what the screen shows.
extern void (*gFeSetDefaultOptions)();

// The galleries' go flags: the hub that opens a gallery clears its flag first, so the gallery
// fades the front end's music out while it flies in; the gallery's leave sets it again.
void FE_QUILLAX_ClearGoFlag();
void FE_MOVIEGALLERY_ClearGoFlag();
void FE_PRODUCTIONART_ClearGoFlag();
