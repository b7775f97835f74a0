#pragma once
// What the sound code uses of the other subsystems, declared under their own names. Each lives
// with its owner; those not built yet are recording placeholders in the owner's pending.cpp.
#include <cstdint>

#include "core/game.h"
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
void inspectorPrint(const char* text, float x, float y);


// Texts (render): 1 is French.
int32_t textGetLanguage();
// The current camera's view matrix of the previous frame (16 floats, row vectors, translation
// in the last row), or null when there is no current camera (render).
const float* snd_camera_prev_matrix();
// The player's position (3 floats), refreshed every frame (collision).
const float* snd_player_position();
// The senses view's strength 0..1 (psys).
extern float gSensesVision;

// Subtitles (render): starts the subtitles of a dialogue line; the sound code passes 100.
void subtitlesStartSpeech(uint32_t textId, uint32_t speed);
// A 3-D line of the debug drawing (render).
void add_prim_3d_line(const float* from, const float* to, uint32_t colour);

// The boss health panel's flags; bit 0 while it is shown (frontend).
extern uint32_t gBossHudFlags;
// Copies the master pad record into its copies (core).
void inputCopyMasterPad();

// Time (core).
extern float gWorldTime;
extern float gFieldsPerSecond;
