// The option and bonus hubs and the settings screens: the options hub, the settings screen
// (three volume sliders, 3D sound and tips switches, Restore Default), the controller screen
// (controller type, force feedback with its test pulse, evades and the ways into the PC control
// screens), the bonus hub, the gallery hub and the jukebox; and the value step they share with
// the pause screen's volumes.
#include "frontend/fe_options.h"

#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "core/xbinput.h"
#include "frontend/fe_main.h"
#include "frontend/fe_menu.h"
#include "frontend/fe_screen.h"
#include "render/text.h"
#include "sound/music.h"
#include "sound/sndbank.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"

// Builds six front-end screens on static row tables and runs their handlers. Each init fills its
// rows and passes them to setUp, which ties them to the screen's menu; the settings, controller
// and jukebox screens then add hooks. The settings and controller enter hooks load the rows from
// the global settings. Slider and controller rows write their globals as soon as they change,
// while the 3D sound and tips switches live only in their rows until settingsLeave copies them
// out. Choice rows hold a text id as their value, so the value is also what is displayed.
void (*gFeSetDefaultOptions)() = nullptr;

// One press moves the value one step and clamps it at the limit: with max 100 and step 5, 98 goes
// to 100, not 103. An unchanged result means no press or a limit already reached, which stepSlider
// relies on to detect a change.
int32_t FE_StepValue(int32_t value, int32_t min, int32_t max, int32_t step) {
  if (FE_MAIN_DirectionPressed(FE_BUTTON_LEFT) && value > min) return value - step < min ? min : value - step;
  if (FE_MAIN_DirectionPressed(FE_BUTTON_RIGHT) && value < max) return value + step > max ? max : value + step;
  return value;
}

namespace {
constexpr int32_t kOn = 15, kOff = 16;
enum Language { kEnglish, kFrench, kSpanish, kGerman, kItalian };

// The XOR keeps buttons that changed and the AND keeps those now down: held 0110 with previous
// 0011 gives 0101, then 0100, so a button that stays down counts once.
uint64_t newlyPressed(uint64_t buttons) { return (gPadHeld ^ gPadPrev) & gPadHeld & buttons; }
FE_SCREEN* screenOf(FE_SCREEN_ID id) { return gFeScreens[id]; }
// A hub row's move to its screen.
void goTo(FE_SCREEN_ID id) { FE_GoToScreen(screenOf(id)); }

// ---------------------------------------------------------------- the options hub

intptr_t hubToSettings(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event == 1) goTo(FE_SCREEN_GAME_OPTIONS);
  return 0;
}
// Video Options and Control Config answer only the first accept button.
intptr_t hubToVideo(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event == 1 && newlyPressed(FE_BUTTON_ACCEPT)) goTo(FE_SCREEN_VIDEO_OPTIONS);
  return 0;
}
intptr_t hubToController(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event == 1 && newlyPressed(FE_BUTTON_ACCEPT)) goTo(FE_SCREEN_CONTROLLER);
  return 0;
}
intptr_t hubToHighScores(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event == 1) goTo(FE_SCREEN_HIGH_SCORES);
  return 0;
}
intptr_t hubToCredits(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event == 1) goTo(FE_SCREEN_CREDITS);
  return 0;
}

// Static because the menu uses the table in place rather than copying it; FE_OPTINOS_init fills
// it.
FE_MENU_OPTION gHubRows[5];

// ---------------------------------------------------------------- the settings screen

enum { kRowSfx, kRowMusic, kRowMovie, kRowSound3D, kRowTips, kRowRestore, kSettingsRows };
FE_MENU_OPTION gSettingsRows[kSettingsRows];
// The 3D mode in force when the settings screen was entered; settingsLeave compares against it to
// decide whether the banks must be reloaded.
uint8_t gSound3DOnEnter = 1;

// The preview sound of the volume rows, at a volume 0..1.
void playPreview(float volume) {
  // A cursor sound with no script is skipped silently.
  if (SNDSCRIPT_INSTRUCTION* s = sndscript_find(FE_MAIN_SoundName(FE_SOUND_CURSOR)))
    sndemit_play_global_soundscript(nullptr, s, volume, __FILE__, __LINE__);
}

intptr_t sliderScale(bool movie) {
  const int32_t language = textGetLanguage();
  // Percent scale for the caption, answered to event -2. French captions shrink on all three
  // sliders, Spanish only on the movie row.
  return language == kFrench || (movie && language == kSpanish) ? 60 : 75;
}

// The row's value stepped by left and right, unless up or down is held (the list scrolls past).
// Answers whether it changed.
bool stepSlider(FE_MENU_OPTION* row) {
  if (gPadHeld & (FE_BUTTON_UP | FE_BUTTON_DOWN)) return false;
  // The 0..100 range matters to the callers: the music and movie rows multiply it by 0.01 to get a
  // volume of 0..1.
  const int32_t v = FE_StepValue(row->value, 0, 100, 5);
  if (v == row->value) return false;
  row->value = v;
  return true;
}

intptr_t sfxRow(FE_SCREEN*, FE_MENU_OPTION* row, int32_t event) {
  if (event == -2) return sliderScale(false);
  // Negative events are queries that come with a null screen and must change nothing; only 0 and 1
  // may step the slider.
  if (event < 0) return 0;
  if (stepSlider(row)) {
    gSfxVolume = row->value;
    // Previewed at full script volume, since the new level has already gone into gSfxVolume;
    // movieRow instead passes its own level to the preview.
    playPreview(1.0f);
  }
  return 0;
}

intptr_t musicRow(FE_SCREEN*, FE_MENU_OPTION* row, int32_t event) {
  if (event == -2) return sliderScale(false);
  if (event < 0) return 0;
  if (stepSlider(row)) {
    gMusicVolume = row->value;
    // No preview here: the new level goes straight to the music, 45 becoming 0.45.
    musicSetVolume(float(row->value) * 0.01f);
  }
  return 0;
}

intptr_t movieRow(FE_SCREEN*, FE_MENU_OPTION* row, int32_t event) {
  if (event == -2) return sliderScale(true);
  if (event < 0) return 0;
  if (stepSlider(row)) {
    gMovieVolume = row->value;
    musicSetMovieVolume(float(row->value) * 0.01f);
    // The preview carries the movie level itself, so a row at 30 plays the cursor sound at 0.3.
    playPreview(float(row->value) * 0.01f);
  }
  return 0;
}

// Left turns On into Off, right Off into On; no wrap, no sound.
intptr_t onOffRow(FE_SCREEN*, FE_MENU_OPTION* row, int32_t event) {
  if (event == -2) return 75;
  if (event < 0) return 0;
  if (FE_MAIN_DirectionPressed(FE_BUTTON_LEFT)) {
    // Only the row changes. gSound3D and gInfoDialogs keep their old values until settingsLeave
    // reads the rows.
    if (row->value == kOn) row->value = kOff;
  } else if (FE_MAIN_DirectionPressed(FE_BUTTON_RIGHT)) {
    if (row->value == kOff) row->value = kOn;
  }
  return 0;
}

// Copies the globals into the rows, for entering the screen and after a restore. Any code that
// changes these globals while the screen is open has to call it, or the rows show stale values.
void showSettings() {
  gSettingsRows[kRowSfx].value = gSfxVolume;
  gSettingsRows[kRowMusic].value = gMusicVolume;
  gSettingsRows[kRowMovie].value = gMovieVolume;
  gSettingsRows[kRowSound3D].value = gSound3D ? kOn : kOff;
  gSettingsRows[kRowTips].value = gInfoDialogs ? kOn : kOff;
}

intptr_t restoreRow(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event != 1) return 0;
  gSfxVolume = gMusicVolume = gMovieVolume = 100;
  // Runs after the volumes are stored and before the two switches, so the hook has the last word
  // on volumes and the lines below have it on 3D sound and tips. It may be null, and then the
  // plain resets still happen.
  if (gFeSetDefaultOptions) gFeSetDefaultOptions();
  gSound3D = 1;
  gInfoDialogs = 1;
  // Needed for more than display: settingsLeave copies the switch rows back into the globals, so
  // rows left at Off would undo the two defaults just set.
  showSettings();
  FE_MAIN_PlaySound(FE_SOUND_BACK);
  return 0;
}

void settingsEnter(FE_SCREEN*) {
  showSettings();
  // Taken on every entry, so the comparison on leaving covers this visit only.
  gSound3DOnEnter = gSound3D;
}

// The hero's bank and the shared bank, by their places among the resident banks.
struct ResidentBank {
  // Position in gResidentBanks; the name must be that of the bank held there, because it is what
  // gets loaded back into the slot.
  int32_t index;
  const char* name;
};
constexpr ResidentBank kReloaded[2] = {{1, "ravvik"}, {2, "global"}};

void settingsLeave(FE_SCREEN*) {
  // The rows are copied out before the ini write, so the file is written after the globals have
  // their new values.
  gSound3D = gSettingsRows[kRowSound3D].value == kOn;
  gInfoDialogs = gSettingsRows[kRowTips].value == kOn;
  ini_write_sound_settings();
  inputSetRumble(&gPad, 0, 0);
  // Reloading two banks is worth doing only when the mode really changed; switching it off and on
  // again within one visit ends here.
  if (gSound3D == gSound3DOnEnter) return;
  // The buffers take the 3D mode when they are made: both banks are made again.
  for (const ResidentBank& b : kReloaded) {
    int32_t& slot = gResidentBanks[b.index];
    // -1 marks a slot that holds no bank, so there is nothing to free and nothing is loaded in its
    // place.
    if (slot == -1) continue;
    sndbank_free(slot);
    // The slot is a reference into gResidentBanks, so the new handle replaces the freed one for
    // everything that looks the bank up there.
    slot = sndbank_load(b.name, 0);
  }
  // Records the mode the banks now have, so leaving again without a change does not reload them.
  gSound3DOnEnter = gSound3D;
}

// ---------------------------------------------------------------- the controller screen

enum { kRowType, kRowCustom, kRowFeedback, kRowKeyboard, kRowMouse, kRowEvades, kControllerRows };
// Text ids that follow the controller type: type 0 shows 131 and type 5, the custom one, shows
// 136. Types and names must stay in step, as the row value is computed by adding the two.
constexpr int32_t kFirstControllerName = 131, kCustomControllerName = 136;
constexpr int32_t kDirectionalControls = 161, kCameraControls = 162;
// Any count above 30 would mean no pulse; controllerUpdate stops counting when it gets here.
constexpr int32_t kPulseIdle = 1000;
FE_MENU_OPTION gControllerRows[kControllerRows];
// Frames since the test pulse began. feedbackRow starts a pulse by setting 0, and controllerUpdate
// advances the count and drives the motor.
int32_t gPulse = kPulseIdle;

// Switches between two states only: the detected controller's type and custom. Left goes from
// custom back to the detected type, and does nothing when none was detected (-1); right goes to
// custom from any of the other names. The detected types cannot be stepped through one by one.
intptr_t typeRow(FE_SCREEN*, FE_MENU_OPTION* row, int32_t event) {
  if (event == -2) return 58;
  if (event < 0) return 0;
  if (FE_MAIN_DirectionPressed(FE_BUTTON_LEFT)) {
    if (row->value == kCustomControllerName && gDetectedControllerType != -1) {
      gControllerType = gDetectedControllerType;
      row->value = kFirstControllerName + gControllerType;
      FE_MAIN_PlaySound(FE_SOUND_CURSOR);
    }
  } else if (FE_MAIN_DirectionPressed(FE_BUTTON_RIGHT)) {
    if (row->value < kCustomControllerName) {
      gControllerType = 5;
      row->value = kCustomControllerName;
      FE_MAIN_PlaySound(FE_SOUND_CURSOR);
    }
  }
  // Runs on every event of 0 or more, changed or not, and after the type has been updated above.
  inputDefaultButtonMap(&gPad);
  return 0;
}

intptr_t feedbackRow(FE_SCREEN*, FE_MENU_OPTION* row, int32_t event) {
  if (event < 0) return 0;
  if (FE_MAIN_DirectionPressed(FE_BUTTON_LEFT)) {
    if (row->value == kOn) {
      row->value = kOff;
      // Bit 0x80 of gControlFlags is the force feedback setting; it changes together with the row
      // so the two agree.
      gControlFlags &= ~0x80;
      inputSetRumble(&gPad, 0, 0);
      // Stopping the motor is not enough. Switched off at frame 2, a running count would reach 3
      // in controllerUpdate and start the weak rumble again.
      gPulse = kPulseIdle;
      FE_MAIN_PlaySound(FE_SOUND_CURSOR);
    }
  } else if (FE_MAIN_DirectionPressed(FE_BUTTON_RIGHT)) {
    if (row->value == kOff) {
      row->value = kOn;
      gControlFlags |= 0x80;
      // Starts the test pulse; the motor itself is driven from controllerUpdate, not here.
      gPulse = 0;
      FE_MAIN_PlaySound(FE_SOUND_CURSOR);
    }
  }
  return 0;
}

intptr_t evadesRow(FE_SCREEN*, FE_MENU_OPTION* row, int32_t event) {
  if (event == -2) {
    const int32_t language = textGetLanguage();
    // Caption scale in percent: 50 for French, 60 for Spanish and German, 75 otherwise.
    return language == kFrench ? 50 : language == kSpanish || language == kGerman ? 60 : 75;
  }
  if (event < 0) return 0;
  if (FE_MAIN_DirectionPressed(FE_BUTTON_LEFT)) {
    if (row->value == kCameraControls) {
      row->value = kDirectionalControls;
      // The row's text id and this option move as a pair, 161 with 0 and 162 with 1;
      // controllerEnter rebuilds the row from the option by the same pairing.
      gStickDirectionOption = 0;
      FE_MAIN_PlaySound(FE_SOUND_CURSOR);
    }
  } else if (FE_MAIN_DirectionPressed(FE_BUTTON_RIGHT)) {
    if (row->value == kDirectionalControls) {
      row->value = kCameraControls;
      gStickDirectionOption = 1;
      FE_MAIN_PlaySound(FE_SOUND_CURSOR);
    }
  }
  return 0;
}

intptr_t toCustomControls(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event == 1) goTo(FE_SCREEN_CUSTOM_CONTROLS);
  return 0;
}
intptr_t toKeyboardControls(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event == 1) goTo(FE_SCREEN_KEYBOARD_CONTROLS);
  return 0;
}
intptr_t toMouseControls(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event == 1) goTo(FE_SCREEN_MOUSE_CONTROLS);
  return 0;
}

void controllerEnter(FE_SCREEN*) {
  // Keeps a count left from an earlier visit from resuming its pulse on entry.
  gPulse = kPulseIdle;
  // With no controller detected the type is forced to custom, so the row shows 131 + 5 = 136 and
  // left in typeRow has nothing to go back to.
  if (gDetectedControllerType == -1) gControllerType = 5;
  gControllerRows[kRowType].value = kFirstControllerName + gControllerType;
  FE_MENU_OPTION& feedback = gControllerRows[kRowFeedback];
  if (xbinputState().hasEffect) {
    // The row table outlives the visit, so the bit cleared for a pad without effects has to be set
    // again when one with effects is present.
    feedback.flags |= FE_OPTION_SELECTABLE;
    feedback.value = (gControlFlags & 0x80) ? kOn : kOff;
  } else {
    // Without effect support the setting itself is switched off, not just the row, so the flag
    // cannot stay on while the row reads Off.
    gControlFlags &= ~0x80;
    feedback.flags &= ~FE_OPTION_SELECTABLE;
    feedback.value = kOff;
  }
  gControllerRows[kRowEvades].value = gStickDirectionOption == 1 ? kCameraControls : kDirectionalControls;
}

// The test pulse: strong for three frames, then weak until frame 30.
void controllerUpdate(FE_SCREEN*) {
  // The count is tested before it advances, so the 0 set by feedbackRow is acted on. Calls are
  // made only at 0, 3 and 30; in between the last setting stands.
  if (gPulse == 0) inputSetRumble(&gPad, 1, 96);
  else if (gPulse == 3) inputSetRumble(&gPad, 0, 96);
  else if (gPulse == 30) inputSetRumble(&gPad, 0, 0);
  // Past the pulse the count only has to stay past it.
  if (gPulse < kPulseIdle) ++gPulse;
}

void controllerLeave(FE_SCREEN*) {
  // A pulse less than 30 frames old is still running here, and its normal end comes from
  // controllerUpdate.
  inputSetRumble(&gPad, 0, 0);
  ConfigureJoystickAxes();
  ini_write_control_settings();
}

// ---------------------------------------------------------------- the bonus and gallery hubs

intptr_t bonusToJukebox(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event == 1) goTo(FE_SCREEN_JUKEBOX);
  return 0;
}
intptr_t bonusToGallery(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event == 1) goTo(FE_SCREEN_GALLERY_HUB);
  return 0;
}
intptr_t bonusToWardrobe(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event == 1) goTo(FE_SCREEN_WARDROBE);
  return 0;
}
intptr_t bonusToDossier(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event != 1) return 0;
  // Done before the move, so the screen being opened finds the flag already clear.
  FE_QUILLAX_ClearGoFlag();
  goTo(FE_SCREEN_DOSSIER);
  return 0;
}
intptr_t bonusToChallenge(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event == 1) goTo(FE_SCREEN_CHALLENGE);
  return 0;
}
FE_MENU_OPTION gBonusRows[5];

intptr_t galleryToMovies(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event != 1) return 0;
  FE_MOVIEGALLERY_ClearGoFlag();
  goTo(FE_SCREEN_MOVIE_GALLERY);
  return 0;
}
intptr_t galleryToArt(FE_SCREEN*, FE_MENU_OPTION*, int32_t event) {
  if (event != 1) return 0;
  FE_PRODUCTIONART_ClearGoFlag();
  goTo(FE_SCREEN_PRODUCTION_ART);
  return 0;
}
FE_MENU_OPTION gGalleryRows[2];

// ---------------------------------------------------------------- the jukebox

constexpr int32_t kJukeboxTracks = 17, kFirstTrackText = 300, kFirstJukeboxTrack = 25;
FE_MENU_OPTION gJukeboxRows[kJukeboxTracks];

intptr_t trackRow(FE_SCREEN*, FE_MENU_OPTION* row, int32_t event) {
  if (event != 1) return 0;
  FE_MAIN_PlaySound(FE_SOUND_SELECT);
  gJukeboxPlaying = 1;
  // The row's value is its index, stored by FE_JUKEBOX_init: row 3 plays track 28.
  musicPlayTrack(kFirstJukeboxTrack + row->value, 1);
  return 0;
}

void jukeboxLeave(FE_SCREEN*) { musicRestoreVolume(); }

// A screen's title, flags and menu; false (a failed check) without a menu.
FE_MENU* setUp(FE_SCREEN* screen, const char* check, int32_t title, uint32_t flags, FE_MENU_OPTION* rows,
               int32_t count, int32_t type) {
  // Everything below needs the menu, so a null one leaves the screen untouched, and the null
  // answer tells the init to skip its hooks. The rows must be static storage, since the menu keeps
  // using them.
  FE_MENU* m = FE_SCREEN_GetMenu(screen);
  if (!ASSERT(m != nullptr, "%s", check)) return nullptr;
  FE_SCREEN_SetTitle(screen, title);
  FE_SCREEN_SetFlags(screen, flags);
  FE_MENU_Setup(m, rows, count);
  FE_MENU_SetType(m, type);
  return m;
}
}  // namespace

void FE_OPTINOS_init(FE_SCREEN* screen) {
  const FE_MENU_OPTION_HANDLER handlers[5] = {hubToSettings, hubToVideo, hubToController, hubToHighScores,
                                              hubToCredits};
  const int32_t texts[5] = {71, 79, 72, 75, 73};
  // 0x103 is shown (1) and selectable (2) plus 0x100, a bit outside the menu's named flags. Texts
  // and handlers are paired by index, so both arrays must be reordered together.
  for (int32_t i = 0; i < 5; ++i) gHubRows[i] = {texts[i], nullptr, handlers[i], FE_OPTION_ACTION, 0, 0x103};
  setUp(screen, "NULL menu in FE_OPTINOS_init()", 68, 7, gHubRows, 5, FE_MENU_CAROUSEL);
}

void init_fe_game_options_screen(FE_SCREEN* screen) {
  // 0x1103 adds FE_OPTION_SCALED, which goes with the handler's answer to event -2. The 100 only
  // fills the field until settingsEnter loads the real volume.
  gSettingsRows[kRowSfx] = {166, nullptr, sfxRow, FE_OPTION_SLIDER, 100, 0x1103};
  gSettingsRows[kRowMusic] = {167, nullptr, musicRow, FE_OPTION_SLIDER, 100, 0x1103};
  gSettingsRows[kRowMovie] = {475, nullptr, movieRow, FE_OPTION_SLIDER, 100, 0x1103};
  gSettingsRows[kRowSound3D] = {163, nullptr, onOffRow, FE_OPTION_CHOICE, kOn, 0x103};
  gSettingsRows[kRowTips] = {165, nullptr, onOffRow, FE_OPTION_CHOICE, kOn, 0x1103};
  // 0x107 adds FE_OPTION_CENTRED; an action row has no value to line up beside its caption.
  gSettingsRows[kRowRestore] = {170, nullptr, restoreRow, FE_OPTION_ACTION, 0, 0x107};
  if (!setUp(screen, "NULL menu in init_fe_game_options_screen()", 71, 0x27, gSettingsRows, kSettingsRows,
             FE_MENU_LIST))
    return;
  FE_SCREEN_SetEnter(screen, settingsEnter);
  FE_SCREEN_SetLeave(screen, settingsLeave);
}

void FE_CONTROLLER_init(FE_SCREEN* screen) {
  gControllerRows[kRowType] = {121, nullptr, typeRow, FE_OPTION_CHOICE, kFirstControllerName + gControllerType, 0x1003};
  gControllerRows[kRowCustom] = {122, nullptr, toCustomControls, FE_OPTION_ACTION, 0, 0x107};
  // Not scaled, matching feedbackRow, which answers 0 to event -2. The value and the selectable
  // bit are settled on each entry by controllerEnter.
  gControllerRows[kRowFeedback] = {127, nullptr, feedbackRow, FE_OPTION_CHOICE, kOff, 0x3};
  gControllerRows[kRowKeyboard] = {123, nullptr, toKeyboardControls, FE_OPTION_ACTION, 0, 0x107};
  gControllerRows[kRowMouse] = {124, nullptr, toMouseControls, FE_OPTION_ACTION, 0, 0x107};
  gControllerRows[kRowEvades] = {468, nullptr, evadesRow, FE_OPTION_CHOICE, kDirectionalControls, 0x1003};
  if (!setUp(screen, "NULL menu in FE_CONTROLLER_init()", 72, 7, gControllerRows, kControllerRows, FE_MENU_LIST))
    return;
  FE_SCREEN_SetEnter(screen, controllerEnter);
  FE_SCREEN_SetUpdate(screen, controllerUpdate);
  FE_SCREEN_SetLeave(screen, controllerLeave);
}

void init_fe_bonus_screen(FE_SCREEN* screen) {
  const FE_MENU_OPTION_HANDLER handlers[5] = {bonusToJukebox, bonusToGallery, bonusToWardrobe, bonusToDossier,
                                              bonusToChallenge};
  // The captions are consecutive ids, 174 to 178, so the handlers' order has to follow the text
  // table.
  for (int32_t i = 0; i < 5; ++i) gBonusRows[i] = {174 + i, nullptr, handlers[i], FE_OPTION_ACTION, 0, 0x103};
  setUp(screen, "NULL menu in init_fe_bonus_screen()", 70, 7, gBonusRows, 5, FE_MENU_CAROUSEL);
}

void FE_GALLERYMENU_init(FE_SCREEN* screen) {
  gGalleryRows[0] = {77, nullptr, galleryToMovies, FE_OPTION_ACTION, 0, 0x103};
  gGalleryRows[1] = {76, nullptr, galleryToArt, FE_OPTION_ACTION, 0, 0x103};
  setUp(screen, "NULL menu in FE_GALLERYMENU_init()", 175, 5, gGalleryRows, 2, FE_MENU_CAROUSEL);
}

void FE_JUKEBOX_init(FE_SCREEN* screen) {
  for (int32_t i = 0; i < kJukeboxTracks; ++i)
    gJukeboxRows[i] = {kFirstTrackText + i, nullptr, trackRow, FE_OPTION_ACTION, i, 0x107};
  if (!setUp(screen, "NULL menu in FE_JUKEBOX_init()", 174, 7, gJukeboxRows, kJukeboxTracks, FE_MENU_WHEEL)) return;
  FE_SCREEN_SetLeave(screen, jukeboxLeave);
}
