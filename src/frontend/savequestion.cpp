// The yes/no question the save point and the title screen share.
#include "frontend/savequestion.h"

#include "core/inputxb.h"
#include "frontend/fe_main.h"
#include "frontend/fe_print.h"
#include "host/win32.h"
#include "render/Print.h"
#include "render/text.h"
#include "render/textids.h"

namespace {
constexpr uint32_t kSoundGapMs = 250;
uint32_t gLastAnswerSound = 0;
// Needed because 0 is a possible tick value: gLastAnswerSound alone could not tell that no sound
// has played yet.
bool gAnswerSoundPlayed = false;

// The XOR leaves the buttons that changed, and the AND with the held ones drops releases. Held
// 0b110 after 0b010 gives 0b100.
uint64_t newlyPressed(uint64_t buttons) { return (gPadHeld ^ gPadPrev) & gPadHeld & buttons; }

const char* uiText(int32_t id) {
  // Falls back to the current language's table while gTextTable is not set. A bad id or a missing
  // entry gives "".
  const char* const* table = gTextTable ? gTextTable : textGetTable(textGetLanguage()).ui;
  const char* t = id >= 0 && id < TEXT_UI_COUNT ? table[id] : nullptr;
  return t ? t : "";
}
}  // namespace

void SAVEGAME_QUESTION_Open(SAVEGAME_QUESTION* q, float scale, uint32_t bright, uint32_t dim, int32_t choice) {
  if (!q) return;
  q->flags = choice ? 1u : 0u;
  q->scaleX = q->scaleY = scale;
  q->bright = bright;
  q->dim = dim;
}

// Either of the low two bits means Yes, and a null question counts as No.
int32_t SAVEGAME_QUESTION_Choice(const SAVEGAME_QUESTION* q) { return q && (q->flags & 3u) ? 1 : 0; }

bool SAVEGAME_QUESTION_Update(SAVEGAME_QUESTION* q) {
  if (!q) return false;
  if (newlyPressed(FE_BUTTON_LEFT | FE_BUTTON_RIGHT)) {
    // Left and right both flip the choice, as there are only two. The other flag bits are kept.
    q->flags = (q->flags & ~3u) | (SAVEGAME_QUESTION_Choice(q) ? 0u : 1u);
    FE_MAIN_PlaySound(FE_SOUND_CURSOR);
  }
  if (!newlyPressed(FE_BUTTON_ACCEPT | FE_BUTTON_ACCEPT_ALT)) return false;
  // Elapsed time, so that the gap holds across the tick counter's wrap.
  const uint32_t now = GetTickCount();
  // Only the sound is held back. An answer within the gap still returns true.
  if (!gAnswerSoundPlayed || now - gLastAnswerSound >= kSoundGapMs) {
    FE_MAIN_PlaySound(FE_SOUND_SELECT);
    gLastAnswerSound = now;
    gAnswerSoundPlayed = true;
  }
  return true;
}

void SAVEGAME_QUESTION_Draw(const SAVEGAME_QUESTION* q, float x, float y, const CAMERA* camera) {
  if (!q) return;
  const bool yes = SAVEGAME_QUESTION_Choice(q) != 0;
  PrintSetScale(q->scaleX, q->scaleY);
  PrintSetColour(q->dim);
  FE_Print("/", x, y, camera, FE_PRINT_CENTRED);
  PrintSetColour(yes ? q->bright : q->dim);
  FE_Print(uiText(TEXT_YES), x - 8.0f, y, camera, FE_PRINT_RIGHT);
  PrintSetColour(yes ? q->dim : q->bright);
  FE_Print(uiText(TEXT_NO), x + 8.0f, y, camera, 0);
}
