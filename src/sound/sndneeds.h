#pragma once
// What the sound code uses of the other subsystems, declared under their own names. Each lives
// with its owner; those not built yet are recording placeholders in the owner's pending.cpp.
#include <cstdint>

#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/pcfile.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/pcservices.h"
#include "core/platform/vyx/settings.h"
#include "core/ranrot.h"
#include "host/win32.h"
#include "host/dsound8.h"
#include "pc/pcrend.h"

// The window and the inspector (core). The file layer, the WAV reader, the effects volume and
// the 3-D sound switch, time, random numbers, the start point and the graphics log come from
// their owners' headers above.
extern HWND gMainWindow;    // the game window
#include "core/inspector.h"  // inspectorPrint


// Texts (render): textGetLanguage, where 1 is French; the current camera's matrix of the
// previous frame: snd_camera_prev_matrix (render).
#include "render/text.h"
#include "render/world.h"
// The player's position (3 floats), refreshed every frame, or null without a player: the game
// above installs its source at start-up; without one there is no player. The senses view's
// strength is the shared gSensesVision.
using SndPlayerPositionSource = const float* (*)();
void sndsys_set_player_position_source(SndPlayerPositionSource source);

// Subtitles (render): starts the subtitles of a dialogue line; the sound code passes 100.
#include "render/subtitles.h"  // subtitlesStartSpeech(dialogue id, ignored)
// A 3-D line of the debug drawing (render).
void add_prim_3d_line(const float* from, const float* to, uint32_t colour);

// Copies the master pad record into its copies (core): inputCopyMasterPad.
#include "core/inputxb.h"

// Time (core).
extern float gWorldTime;
extern float gFieldsPerSecond;
