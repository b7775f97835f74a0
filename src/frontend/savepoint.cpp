// The save-point screen. Pushed by the mission code at a save point and at a mission's end, it
// freezes the game (the music keeps playing), counts the mission's statistics up over its
// background picture, adds them to the playthrough's totals and enters the total into the
// high-score table; then it offers CONTINUE, SAVE and EXIT. SAVE asks, lists the eight slots,
// asks before overwriting and writes gSaveRecord into the chosen slot.
#include "frontend/savepoint.h"
#include "render/world.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/gamestate.h"
#include "core/inputxb.h"
#include "core/main.h"
#include "core/platform/vyx/pcfile.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "frontend/fe_frontdoor.h"
#include "frontend/fe_main.h"
#include "frontend/fe_memory.h"
#include "frontend/hud.h"
#include "frontend/modal.h"
#include "frontend/pause.h"
#include "frontend/savegame.h"
#include "frontend/savequestion.h"
#include "host/le.h"
#include "host/win32.h"
#include "level/levelobj.h"
#include "level/mission.h"
#include "level/missionneeds.h"
#include "render/Print.h"
#include "render/appresource.h"
#include "render/primbuff.h"
#include "render/text.h"
#include "render/textids.h"
#include "render/xbresource.h"
#include "sound/binkmusic.h"
#include "sound/music.h"

namespace {
constexpr uint64_t kUp = 0x200, kDown = 0x400, kLeft = 0x800, kRight = 0x1000;
// The menu row takes either accept bit. The slot list, the banner and the skipping of the saved
// message test kAccept alone.
constexpr uint64_t kAccept = 0x4000000, kAcceptAlt = 0x8000, kBack = 0x8000000;
constexpr int32_t kDepth = 50200;
constexpr uint32_t kCompletedMs = 1500;
// stepSaving counts down before it tests, so the write runs on its 20th call. The saving text has
// frames to be drawn in before then.
constexpr int32_t kCountdownFrames = 20;
constexpr const char* kPicturePack = "data\\savepoint.xpr";
// The dog tags each strike level needs before the next (level 3 has none).
constexpr int32_t kStrikeThresholds[3] = {10, 30, 60};

// savePointView hands these numbers out, so they must keep their values. PHASE_SHOWN also stands
// after the fade-out has ended, then with alpha 0.
enum Phase : int32_t { PHASE_FADING_IN = 0, PHASE_FADING_OUT = 1, PHASE_SHOWN = 2 };
enum Menu : int32_t { MENU_CONTINUE = 0, MENU_SAVE = 1, MENU_EXIT = 2 };

struct Screen {
  SAVEGAME_QUESTION question{};
  int32_t state = SAVEPOINT_MENU, previousState = SAVEPOINT_MENU;
  // Set afresh by the states in stepState. savePointUpdate reads it afterwards in the same pass,
  // so a state's own value decides what Back does.
  bool cancellable = false;  // back on the open question asks "Cancel save?"
  bool acceptSkips = false;  // accept goes on to the follow-up state
  // Read only while acceptSkips is set.
  int32_t followUp = 0;
  int32_t phase = PHASE_FADING_IN;
  int32_t alpha = 0;
  // Offsets added to the left and right text columns. They move by 5 together with alpha, so they
  // reach 0 in the same frame in which alpha reaches 255.
  int32_t slideLeft = -255, slideRight = 255;
  int32_t divider = 0;
  // Frames drawn since the counting ended. It holds the total back behind the mission score.
  int32_t totalDelay = 0;
  // Counters as the page shows them. They climb towards the counts in stats, which stay as read on
  // entry.
  int32_t stealth = 0, doubles = 0, triples = 0, combat = 0, bowling = 0;
  int32_t doublePoints = 0, triplePoints = 0, pointsShown = 0;
  bool countingDone = false, scoreEntered = false, scoreSounded = false, totalSounded = false;
  int32_t countdown = 0;
  uint32_t completedAt = 0;
  bool savedThisVisit = false;
  // While either is set, savePointUpdate does not run the state machine. Accept turns the banner
  // into the strike list, and Back closes whichever is up.
  bool banner = false, strikeList = false;
  int32_t missionScore = 0;
  bool rereadSlots = true;
  // True outside a visit, including before the first one. The drawing code tests it so that
  // nothing is drawn once the screen has been left.
  bool left = true;
  bool writing = false;
  char dogTagTotals[64] = {};
  uint32_t statsColour = 0;
  SAVEPOINT_STATS stats{};
};
// savePointEnter assigns a fresh Screen on each visit, so a field added here starts from its
// default without further code.
Screen gScreen;
// These two keep their values from one visit to the next.
int32_t gMenuChoice = MENU_CONTINUE;
// Counts from 0, while the save layer's slots count from 1. Calls to SAVE_ReadSlot and
// SAVE_WriteSlot therefore pass one more.
int32_t gSlotCursor = 0;

// Kept between frames so that the slots are not read for each drawing. drawSlotList refills both
// arrays when rereadSlots is set.
char gCaptions[FE_MEMORY_SLOTS][FE_MEMORY_TEXT];
char gStamps[FE_MEMORY_SLOTS][FE_MEMORY_TEXT];

Texture_Palette gBackground;
bool gBackgroundLoaded = false;
// The background drawn in the leaving frame is still in that frame's render list, which is
// submitted at the next pass: its release waits two frames (unless the screen comes back first).
bool gBackgroundReleasePending = false;
void releaseBackgroundLater(uint32_t, uint32_t) {
  // savePointEnter clears the flag when the screen comes back in time. The call still arrives
  // then, and must leave the picture in use alone.
  if (!gBackgroundReleasePending) return;
  gBackgroundReleasePending = false;
  if (gBackgroundLoaded) {
    gBackground.release_resource();
    gBackgroundLoaded = false;
  }
}

uint32_t rgba(int32_t r, int32_t g, int32_t b, int32_t a) { return modalRgba(r, g, b, a); }
bool newly(uint64_t mask) { return modalNewlyPressed(mask); }
const char* uiText(int32_t id) { return modalText(id); }
bool usLayout() { return gRegionUS != 0; }

// The clamp keeps the level usable with kStrikeThresholds: 0 to 2 index it, and 3 means that no
// further level follows.
int32_t strikeLevel() { return std::clamp(gStrikeLevel, 0, 3); }

// Only records the new state. stepState notices the change at its next call, resets the question
// there and then runs the new state's code.
void goTo(int32_t state) { gScreen.state = state; }

// The text a state shows ("" for none).
const char* stateText(int32_t state) {
  // The menu, the wait for the unit, the slot list and the two pass-through states have no text.
  // drawStateLine stops at the empty string.
  switch (state) {
    case SAVEPOINT_ASK_SAVE: return uiText(TEXT_SAVE_MISSION);
    case SAVEPOINT_ASK_OVERWRITE: return uiText(TEXT_OVERWRITE_SAVE);
    case SAVEPOINT_SAVING: return uiText(TEXT_SAVING_GAME);
    case SAVEPOINT_SAVED: return uiText(TEXT_SAVE_COMPLETED);
    case SAVEPOINT_FAILED: return uiText(TEXT_SAVE_FAILED);
    case SAVEPOINT_ASK_CANCEL: return uiText(TEXT_CANCEL_SAVE);
    case SAVEPOINT_ASK_CONTINUE: return uiText(TEXT_CONTINUE_WITHOUT_SAVING);
    case SAVEPOINT_ASK_EXIT: return uiText(TEXT_EXIT_TO_TITLE);
    default: return "";
  }
}

// ---------------------------------------------------------------- the states

bool questionAnswered() {
  // The question reacts only while the page stands.
  return gScreen.phase == PHASE_SHOWN && SAVEGAME_QUESTION_Update(&gScreen.question);
}
bool yes() { return SAVEGAME_QUESTION_Choice(&gScreen.question) != 0; }

void startWrite() {
  // Must be set before stepSaving first runs, since that counts down at once. A value left at 0
  // would write in the first pass.
  gScreen.countdown = kCountdownFrames;
  gScreen.writing = true;
  goTo(SAVEPOINT_SAVING);
}

// Only starts the fade. drawStatistics runs alpha down and pops the handler when it reaches 0, and
// until then the phase test keeps the menu and the questions from reacting.
void leaveScreen() { gScreen.phase = PHASE_FADING_OUT; }

bool challengeOpen() {
  // The signed 3-bit field in bits 6-8 of the game flags.
  const int32_t field = int32_t(gGameFlags << 23) >> 29;
  // Shifting left by 23 brings bit 8 to the sign position, and shifting back by 29 extends it. Raw
  // values 0 to 3 stay as they are, and 4 to 7 become -4 to -1. So only raw 2 and 3 give false.
  return field < 2;
}

void stepMenu() {
  gScreen.cancellable = false;
  if (gScreen.phase != PHASE_SHOWN) return;
  if (newly(kLeft)) {
    // Adding 2 modulo 3 steps back by one without going negative: from CONTINUE, (0 + 2) % 3 gives
    // EXIT.
    gMenuChoice = (gMenuChoice + 2) % 3;
    FE_MAIN_PlaySound(FE_SOUND_CURSOR);
  } else if (newly(kRight)) {
    gMenuChoice = (gMenuChoice + 1) % 3;
    FE_MAIN_PlaySound(FE_SOUND_CURSOR);
  }
  if (!newly(kAccept | kAcceptAlt)) return;
  FE_MAIN_PlaySound(FE_SOUND_SELECT);
  if (gMenuChoice == MENU_CONTINUE) {
    // After a save in this visit there is nothing to warn about, so the screen leaves without the
    // question.
    if (gScreen.savedThisVisit) leaveScreen();
    else goTo(SAVEPOINT_ASK_CONTINUE);
  } else if (gMenuChoice == MENU_SAVE) {
    // The save question is not opened directly. The wait state passes on to it once the save unit
    // reports status 0.
    goTo(SAVEPOINT_WAIT_UNIT);
  } else {
    goTo(SAVEPOINT_ASK_EXIT);
  }
}

void stepSlots() {
  if (newly(kUp)) {
    // Adding the slot count less one keeps the sum from going negative. With eight slots, the
    // cursor goes from 0 to 7 % 8 = 7, the last slot.
    gSlotCursor = (gSlotCursor + FE_MEMORY_SLOTS - 1) % FE_MEMORY_SLOTS;
    FE_MAIN_PlaySound(FE_SOUND_CURSOR);
  } else if (newly(kDown)) {
    gSlotCursor = (gSlotCursor + 1) % FE_MEMORY_SLOTS;
    FE_MAIN_PlaySound(FE_SOUND_CURSOR);
  }
  if (newly(kAccept)) {
    FE_MAIN_PlaySound(FE_SOUND_SELECT);
    // A slot that does not read (empty, or refused by the save layer's checks, which log why)
    // is written without asking.
    SAVE_RECORD old{};
    if (SAVE_ReadSlot(0, 0, &old, gSlotCursor + 1, 0)) goTo(SAVEPOINT_ASK_OVERWRITE);
    else startWrite();
  } else if (newly(kBack)) {
    FE_MAIN_PlaySound(FE_SOUND_SELECT);
    goTo(SAVEPOINT_ASK_SAVE);
  }
}

void stepSaving() {
  if (--gScreen.countdown > 0) return;
  // Has to come before SAVE_BuildRecord, or the record would be built without this lookup's
  // effect.
  Mission_GetObjectiveText(0);  // the objective lookup sets the act's part the record keeps
  SAVE_BuildRecord(&gSaveRecord);
  // A nonzero result means failure, the opposite sense to SAVE_ReadSlot, where nonzero means that
  // a record was read.
  const int32_t failed = SAVE_WriteSlot(0, 0, &gSaveRecord, gSlotCursor + 1);
  // Cleared on success and failure alike, and only after the write has returned, because
  // saveIsWriting reports this flag to code that waits for it.
  gScreen.writing = false;
  if (failed) {
    goTo(SAVEPOINT_FAILED);
  } else {
    // The time must be taken before the saved state first runs, as that state measures how long
    // its message has stood from here.
    gScreen.completedAt = GetTickCount();
    goTo(SAVEPOINT_SAVED);
  }
}

void stepState() {
  // A change of state is noticed here: the next question starts on No and the slot captions
  // are read again.
  if (gScreen.state != gScreen.previousState) {
    // Clears both bits that SAVEGAME_QUESTION_Choice tests. Clearing one of them could leave the
    // answer on Yes.
    gScreen.question.flags &= ~3u;
    gScreen.rereadSlots = true;
    gScreen.previousState = gScreen.state;
  }
  switch (gScreen.state) {
    case SAVEPOINT_MENU:
      stepMenu();
      break;
    case SAVEPOINT_WAIT_UNIT:
      gScreen.cancellable = false;
      // Checked again in each pass, so the screen stays here for as long as the unit reports
      // anything but 0. The phase and alpha tests keep the question from opening on a page that is
      // still fading.
      if (gScreen.phase != PHASE_FADING_IN && gScreen.alpha == 255 && SAVE_GetUnitStatus(0, 0) == 0)
        goTo(SAVEPOINT_ASK_SAVE);
      break;
    case SAVEPOINT_ASK_SAVE:
      // The only state that lets Back open the cancel question.
      gScreen.cancellable = true;
      if (questionAnswered()) goTo(yes() ? SAVEPOINT_SLOTS : SAVEPOINT_MENU);
      break;
    case SAVEPOINT_SLOTS:
      // Must be false before this pass's Back is examined. stepSlots uses the same press to return
      // to the save question, and savePointUpdate would otherwise open the cancel question on top
      // of it.
      gScreen.cancellable = false;
      stepSlots();
      break;
    case SAVEPOINT_ASK_OVERWRITE:
      gScreen.cancellable = false;
      if (questionAnswered()) {
        if (yes()) startWrite();
        else goTo(SAVEPOINT_SLOTS);
      }
      break;
    case SAVEPOINT_SAVING:
      gScreen.cancellable = false;
      stepSaving();
      break;
    case SAVEPOINT_SAVED:
      gScreen.cancellable = false;
      // Set in each pass of this state, which does no harm. From now on CONTINUE leaves without
      // asking.
      gScreen.savedThisVisit = true;
      gScreen.acceptSkips = true;
      gScreen.followUp = SAVEPOINT_SAVED_DONE;
      // Elapsed time, so that the message leaves across the tick counter's wrap too.
      if (GetTickCount() - gScreen.completedAt >= kCompletedMs) {
        // savePointUpdate looks at accept after this. With the flag still set, a press in this
        // pass would repeat the change of state and play the select sound.
        gScreen.acceptSkips = false;
        goTo(SAVEPOINT_SAVED_DONE);
      }
      break;
    case SAVEPOINT_SAVED_DONE:
      // Reached both by the timeout and by a skipping accept. It lasts one pass and puts the
      // cursor on CONTINUE, the likely next choice after a save.
      gScreen.acceptSkips = false;
      gMenuChoice = MENU_CONTINUE;
      goTo(SAVEPOINT_MENU);
      break;
    case SAVEPOINT_FAILED:
      gScreen.cancellable = false;
      // Yes tries again from the unit check, through the save question and the slot list. No goes
      // back to the menu by way of the cancelled state.
      if (questionAnswered()) goTo(yes() ? SAVEPOINT_WAIT_UNIT : SAVEPOINT_CANCELLED);
      break;
    case SAVEPOINT_ASK_CANCEL:
      gScreen.cancellable = false;
      // No returns by the unit check to the save question, which is where the cancel question was
      // opened from.
      if (questionAnswered()) goTo(yes() ? SAVEPOINT_CANCELLED : SAVEPOINT_WAIT_UNIT);
      break;
    case SAVEPOINT_CANCELLED:
      goTo(SAVEPOINT_MENU);
      break;
    case SAVEPOINT_ASK_CONTINUE:
      gScreen.cancellable = false;
      if (questionAnswered()) {
        if (yes()) {
          leaveScreen();
          // Written only for a challenge. It tells the front end's side whether challengeOpen held
          // at the moment of leaving.
          if (gGameFlags & GAME_FLAG_CHALLENGE) gFeReturnToChallenge = challengeOpen() ? 1 : 0;
        } else {
          goTo(SAVEPOINT_MENU);
        }
      }
      break;
    case SAVEPOINT_ASK_EXIT:
      gScreen.cancellable = false;
      if (questionAnswered()) {
        if (yes()) {
          // No next mission is loaded: the level is left for the title screen.
          gNextMissionPending = 0;
          gGameFlags |= GAME_FLAG_LEAVE_LEVEL;
          leaveScreen();
        } else {
          goTo(SAVEPOINT_MENU);
        }
      }
      break;
    default:
      // A state number without a case here falls back to the menu, so the screen cannot get stuck
      // in it.
      goTo(SAVEPOINT_MENU);
      break;
  }
}

// ---------------------------------------------------------------- the handler

void savePointEnter(int32_t resumed) {
  ASSERT(!resumed, "Can't pause/unpause pause screen!");
  BinkMusic_Stop();
  effectsSensesOff();
  inputSetMenuMode();
  pauseFreezeHardwareLeaveAudio();
  musicEmptyHook();

  // Read before anything else uses the counts. Mission_ResetStats runs only in savePointLeave, so
  // the page works from this copy during the visit.
  const SAVEPOINT_STATS s = savePointReadStats();
  // With 2 stealth strikes, 7 combat points, 1 bowling bonus and 500 double-strike points the
  // score is 20000 + 700 + 1000 + 500 = 22200. The factors must agree with those in countStep and
  // in the rows of drawStatistics.
  const int32_t score = int32_t(s.combat) * 100 + s.doublePoints + int32_t(s.stealth) * 10000 +
                        int32_t(s.bowling) * 1000 + s.triplePoints;

  // Wipes the last visit, so it has to come before the assignments to gScreen below. The menu
  // choice and the slot cursor live outside it and survive.
  gScreen = Screen{};
  gScreen.stats = s;
  gScreen.missionScore = score;
  gScreen.left = false;
  // Opened on Yes, but no question shows it that way: the first change of state puts the choice
  // back on No. What lasts from this call is the scale and the two colours.
  SAVEGAME_QUESTION_Open(&gScreen.question, 0.7f, rgba(0x7f, 0x7f, 0x7f, 0x7f), rgba(0x20, 0x20, 0x20, 0x7f), 1);
  gGamePaused = 1;
  // Both are set alike so that the first stepState sees no change of state.
  gScreen.state = gScreen.previousState = SAVEPOINT_MENU;
  gScreen.statsColour = rgba(0x50, 0x50, 0x50, 255);

  if (gPlayerLevelObject) gPlayerLevelObject->health = gPlayerLevelObject->maxHealth;
  if (gGameFlags & GAME_FLAG_CHALLENGE) Mission_MarkChallengeStartPoint(gStartPoint);

  // The totals are raised here, once for each visit, and not as the page counts. The animation can
  // be cut short by leaving without losing anything from them.
  gDogTagTotal += s.dogTags;
  gComicCoverBits |= s.comicCoverBits;
  gDossierFileBits |= s.dossierFileBits;
  gTotalScore += score;
  // The collected bits are joined with OR before counting, so an item found twice counts once.
  // Holding 0x05 and finding 0x06 gives 0x07, a count of 3. The masks limit the counts to 7 covers
  // and 16 files.
  gComicCoverCount = __builtin_popcount(gComicCoverBits & 0x7Fu);
  gDossierFileCount = __builtin_popcount(gDossierFileBits & 0xFFFFu);

  // The banner holds the state machine from the first update, though savePointDraw shows it only
  // when the page has faded in.
  if (Mission_CheckStrikeLevel()) gScreen.banner = true;

  executorForgetVentGasSound();
  const char* pack = kPicturePack;
  // A background still loaded from the last visit (its release not yet run) is kept.
  gBackgroundReleasePending = false;
  if (!gBackgroundLoaded) {
    // A missing or empty file leaves gBackgroundLoaded false. drawBackground then draws nothing,
    // and the next visit tries again.
    if (xpr_file_size(pack) > 0) {
      gBackground.load_resource("sp_back", pack);
      gBackgroundLoaded = true;
    } else {
      plat_debug_printf("savepoint: %s is missing; the page has no background\n", pack);
    }
  }
}

void savePointUpdate() {
  musicUpdate();
  // Rebuilt in each pass, so gSaveRecord follows the game's state even when nothing is being
  // saved. stepSaving builds it once more just before the write.
  SAVE_BuildRecord(&gSaveRecord);
  // Taken before the buttons are looked at. The press that closes the banner or the list therefore
  // cannot also act on the menu in the same pass.
  const bool held = gScreen.banner || gScreen.strikeList;
  if (held) {
    gScreen.cancellable = false;
    gScreen.acceptSkips = false;
  } else {
    stepState();
  }
  if (newly(kBack)) {
    if (gScreen.banner) {
      gScreen.banner = false;
      FE_MAIN_PlaySound(FE_SOUND_SELECT);
    } else if (gScreen.strikeList) {
      gScreen.strikeList = false;
      FE_MAIN_PlaySound(FE_SOUND_SELECT);
    } else if (gScreen.cancellable) {
      goTo(SAVEPOINT_ASK_CANCEL);
      // Reopens the question on No with the colours it already has, so that this pass's drawing
      // shows No as well. The reset in stepState comes only with the next pass.
      SAVEGAME_QUESTION_Open(&gScreen.question, 0.7f, gScreen.question.bright, gScreen.question.dim, 0);
      FE_MAIN_PlaySound(FE_SOUND_SELECT);
    }
  }
  if (newly(kAccept)) {
    if (gScreen.banner) {
      gScreen.banner = false;
      // Accept does nothing more once the list is up. Only Back closes it and lets the menu run.
      gScreen.strikeList = true;
      strikeListReset();
      FE_MAIN_PlaySound(FE_SOUND_SELECT);
    } else if (gScreen.acceptSkips) {
      gScreen.acceptSkips = false;
      // The state was run earlier in this pass, so the follow-up state first runs in the next one.
      goTo(gScreen.followUp);
      FE_MAIN_PlaySound(FE_SOUND_SELECT);
    }
  }
}

// ---------------------------------------------------------------- the page

void printRight(const char* text, int32_t right, int32_t y) { PrintX(text, right - PrintGetStringWidth(text), y, 0, nullptr); }
void printCentred(const char* text, int32_t y) { PrintXCentred(text, y, 0, nullptr); }

// One step of the counting: the first counter not yet at its mission's count moves on by one.
void countStep() {
  const SAVEPOINT_STATS& s = gScreen.stats;
  if (gScreen.stealth < s.stealth) {
    ++gScreen.stealth;
    gScreen.pointsShown += 10000;
  } else if (gScreen.doubles < s.doubles) {
    ++gScreen.doubles;
    // s.doubles is at least 1 here, since a counter that is not negative is below it, so the
    // division is sound. It drops the remainder, which the last step makes good: 3 strikes worth
    // 1000 show 333, 666 and then 1000.
    gScreen.doublePoints += s.doublePoints / s.doubles;
    gScreen.pointsShown += s.doublePoints / s.doubles;
    if (gScreen.doubles == s.doubles) gScreen.doublePoints = s.doublePoints;
  } else if (gScreen.triples < s.triples) {
    ++gScreen.triples;
    // Works as for the doubles: equal shares, with the exact sum put in at the last step.
    gScreen.triplePoints += s.triplePoints / s.triples;
    gScreen.pointsShown += s.triplePoints / s.triples;
    if (gScreen.triples == s.triples) gScreen.triplePoints = s.triplePoints;
  } else if (gScreen.combat < s.combat) {
    ++gScreen.combat;
    gScreen.pointsShown += 100;
  } else if (gScreen.bowling < s.bowling) {
    ++gScreen.bowling;
    gScreen.pointsShown += 1000;
  }
}
bool allCounted() {
  const SAVEPOINT_STATS& s = gScreen.stats;
  // Rows with a count of 0 pass at once, so a mission without any counts is finished in the first
  // frame of the shown page.
  return gScreen.stealth >= s.stealth && gScreen.doubles >= s.doubles && gScreen.triples >= s.triples &&
         gScreen.combat >= s.combat && gScreen.bowling >= s.bowling;
}

void drawBackground() {
  // The picture can still be loaded after the screen was left, because its release waits. The left
  // test keeps it out of further frames.
  if (!gBackgroundLoaded || gScreen.left) return;
  const CXBPackedResource& r = gBackground.resource;
  if (!r.textures || r.textureCount == 0 || !r.textures[0]) return;
  PRIM_BLOCK* b = primsOpen(nullptr, nullptr, PRIMORDER_NOW);
  if (!b) return;
  primsSetScreen2DTransform(b, 0.0f, 0.0f);
  primsSetDepthAndAlphaTest(b, 8, 0, 0, 0);
  primsSetBlend(b, 0);
  primsSetTextureFromPalette(b, &gBackground);
  primsSetTextureWrap(b, 0, 0);
  primsMarkPaletteTexture(b);
  const float h = float(gScreenHeight);
  // A strip of four corners with x, y and z each: 512 wide and as high as the screen. The
  // texture's v runs against y, from 1 at y = 0 down to 0 at y = h.
  const float positions[12] = {0, 0, 0, 512, 0, 0, 0, h, 0, 512, h, 0};
  const float uvs[8] = {0, 1, 1, 1, 0, 0, 1, 0};
  const uint32_t colour = rgba(128, 128, 128, 128);
  primsAddStripCopyTextured(b, 4, positions, uvs, &colour, 0);
  primsClose(b);
}

void drawStatistics() {
  if (gScreen.phase == PHASE_FADING_IN) {
    // Steps of 5 take alpha from 0 to 255 in 51 drawn frames. The fades and the counting advance
    // here and not in the update, so their speed follows the drawing.
    gScreen.alpha = std::min(255, gScreen.alpha + 5);
    gScreen.slideLeft = std::min(0, gScreen.slideLeft + 5);
    gScreen.slideRight = std::max(0, gScreen.slideRight - 5);
    if (gScreen.alpha >= 255) gScreen.phase = PHASE_SHOWN;
  } else if (gScreen.phase == PHASE_FADING_OUT) {
    gScreen.alpha -= 5;
    gScreen.slideLeft -= 5;
    gScreen.slideRight += 5;
    if (gScreen.alpha < 1) {
      gScreen.alpha = 0;
      // Takes the phase out of fading, so that a further drawing could not pop a second handler.
      gScreen.phase = PHASE_SHOWN;
      gGamePaused = 0;
      mainPopHandler();
      // Skips the text, as the page has ended. savePointDraw then tests gScreen.left before
      // drawing more.
      return;
    }
  } else if (++gScreen.divider >= 3) {
    // Reached on every third frame of the shown page, so one counting step takes three frames.
    gScreen.divider = 0;
    if (!gScreen.countingDone) countStep();
  }
  if (gScreen.phase == PHASE_SHOWN && allCounted()) gScreen.countingDone = true;
  if (gScreen.countingDone && !gScreen.scoreEntered) {
    // Set first and never cleared within a visit, so the total enters the high-score table once
    // although this code runs in each frame.
    gScreen.scoreEntered = true;
    SAVEGAME_InsertHiscore(uint32_t(gTotalScore));
  }
  if (gScreen.countingDone && gScreen.phase == PHASE_SHOWN) ++gScreen.totalDelay;

  // Text colours here use 0x7f as their full value, so alpha is halved: 255 gives 127.
  const int32_t a = gScreen.alpha / 2;
  PrintSetFont(PRINT_FONT_MAIN);
  PrintSetScale(0.7f, 0.7f);
  PrintSetColour(rgba(0x7f, 0x7f, 0x7f, a));
  const int32_t left = 40 + gScreen.slideLeft, right = 472 + gScreen.slideRight;
  const SAVEPOINT_STATS& s = gScreen.stats;
  char text[64];

  // The objective title (or the challenge's words) at the top.
  if (gGameFlags & GAME_FLAG_CHALLENGE) {
    printCentred(uiText(TEXT_CHALLENGE_COMPLETE), 10);
    printCentred(uiText(TEXT_CHALLENGE_UNLOCKED), 28);
    if (challengeOpen()) printCentred(uiText(TEXT_NEW_CHALLENGE_OPEN), 40);
  } else {
    const char* title = Mission_GetObjectiveText(0);
    const char* second = Mission_GetObjectiveText(1);
    if (title) printCentred(title, 10);
    // The pointers are compared, not the words. This drops the second line when both lookups
    // return the same string.
    if (second && second != title) printCentred(second, 28);
  }
  std::snprintf(text, sizeof text, "%s %d", uiText(TEXT_CURRENT_STRIKE_LEVEL), strikeLevel() + 1);
  printCentred(text, 55);

  // The double and triple rows take their running sums, since the worth of those strikes comes
  // from the mission's statistics. The other rows are their count times a fixed factor.
  struct Row {
    int32_t label, y, count, points;
  } rows[5] = {{TEXT_STEALTH_STRIKES, 67, gScreen.stealth, gScreen.stealth * 10000},
               {TEXT_DOUBLE_STRIKES, 76, gScreen.doubles, gScreen.doublePoints},
               {TEXT_TRIPLE_STRIKES, 85, gScreen.triples, gScreen.triplePoints},
               {TEXT_COMBAT_POINTS, 94, gScreen.combat, gScreen.combat * 100},
               {TEXT_BOWLING_BONUS, 103, gScreen.bowling, gScreen.bowling * 1000}};
  for (const Row& r : rows) {
    PrintX(uiText(r.label), left, r.y, 0, nullptr);
    std::snprintf(text, sizeof text, "X %d", r.count);
    PrintX(text, 300 + gScreen.slideRight, r.y, 0, nullptr);
    std::snprintf(text, sizeof text, "%d", r.points);
    printRight(text, right, r.y);
  }
  PrintX(uiText(TEXT_COMBAT_SCORE), left, 115, 0, nullptr);
  if (gScreen.countingDone) {
    // The flag lets the sound play once. savePointView also reports it as the score being shown.
    if (!gScreen.scoreSounded) gScreen.scoreSounded = true, FE_MAIN_PlaySound(FE_SOUND_CURSOR);
    std::snprintf(text, sizeof text, "%d", gScreen.missionScore);
    printRight(text, right, 115);
  }
  PrintX(uiText(TEXT_TOTAL), left, 124, 0, nullptr);
  // totalDelay is already 1 in the frame where the mission score appears, so the total follows 33
  // frames later.
  if (gScreen.countingDone && gScreen.totalDelay > 33) {
    if (!gScreen.totalSounded) gScreen.totalSounded = true, FE_MAIN_PlaySound(FE_SOUND_CURSOR);
    std::snprintf(text, sizeof text, "%d", gTotalScore);
    printRight(text, right, 124);
  }
  // The last three rows stand at 136, 145 and 154 in the US layout, and at 147, 157 and 167
  // otherwise. That leaves them above the state line at 163 or 187.
  const int32_t step = usLayout() ? 9 : 10;
  const int32_t level = strikeLevel();
  PrintX(uiText(TEXT_DOG_TAGS), left, 37 + 11 * step, 0, nullptr);
  std::snprintf(text, sizeof text, "X %d", int32_t(s.dogTags));
  PrintX(text, 300 + gScreen.slideRight, 37 + 11 * step, 0, nullptr);
  // At level 1 with 12 tags this prints "12 / 30". At level 3 the table has no entry, so the total
  // stands alone.
  if (level < 3) std::snprintf(text, sizeof text, "%d / %d", gDogTagTotal, kStrikeThresholds[level]);
  else std::snprintf(text, sizeof text, "%d", gDogTagTotal);
  printRight(text, right, 37 + 11 * step);
  // Kept for savePointView, because text is used again for the rows below.
  std::snprintf(gScreen.dogTagTotals, sizeof gScreen.dogTagTotals, "%s", text);
  PrintX(uiText(TEXT_COMIC_COVER), left, 37 + 12 * step, 0, nullptr);
  std::snprintf(text, sizeof text, "X %d", int32_t(s.comicCovers));
  PrintX(text, 300 + gScreen.slideRight, 37 + 12 * step, 0, nullptr);
  std::snprintf(text, sizeof text, "%d", gComicCoverCount);
  printRight(text, right, 37 + 12 * step);
  PrintX(uiText(TEXT_DOSSIER_FILE), left, 37 + 13 * step, 0, nullptr);
  std::snprintf(text, sizeof text, "X %d", int32_t(s.dossierFiles));
  PrintX(text, 300 + gScreen.slideRight, 37 + 13 * step, 0, nullptr);
  std::snprintf(text, sizeof text, "%d", gDossierFileCount);
  printRight(text, right, 37 + 13 * step);
}

void drawStateLine() {
  const int32_t y = usLayout() ? 163 : 187;
  const int32_t a = gScreen.alpha / 2;
  PrintSetFont(PRINT_FONT_MAIN);
  PrintSetScale(0.7f, 0.7f);
  if (gScreen.state == SAVEPOINT_MENU) {
    const uint32_t bright = rgba(0x7f, 0x7f, 0x7f, a), dim = rgba(0x20, 0x20, 0x20, a);
    const char* words[3] = {uiText(TEXT_MENU_CONTINUE), uiText(TEXT_MENU_SAVE), uiText(TEXT_MENU_EXIT)};
    PrintSetColour(gMenuChoice == MENU_CONTINUE ? bright : dim);
    PrintX(words[0], 34, y + 14, 0, nullptr);
    PrintSetColour(gMenuChoice == MENU_SAVE ? bright : dim);
    printCentred(words[1], y + 14);
    PrintSetColour(gMenuChoice == MENU_EXIT ? bright : dim);
    printRight(words[2], 478, y + 14);
    return;
  }
  const char* text = stateText(gScreen.state);
  if (!*text) return;
  PrintSetColour(rgba(0x7f, 0x7f, 0x7f, a));
  printCentred(text, y);
  // The saving and saved messages have a text but take no answer, so no Yes/No is drawn under
  // them. A new state that calls questionAnswered has to be added here too.
  const bool question = gScreen.state == SAVEPOINT_ASK_SAVE || gScreen.state == SAVEPOINT_ASK_OVERWRITE ||
                        gScreen.state == SAVEPOINT_FAILED || gScreen.state == SAVEPOINT_ASK_CANCEL ||
                        gScreen.state == SAVEPOINT_ASK_CONTINUE || gScreen.state == SAVEPOINT_ASK_EXIT;
  if (question) SAVEGAME_QUESTION_Draw(&gScreen.question, 256.0f, float(y + 21), nullptr);
}

void drawSlotList() {
  if (gScreen.rereadSlots) {
    gScreen.rereadSlots = false;
    for (int32_t i = 0; i < FE_MEMORY_SLOTS; ++i) {
      SAVE_RECORD r{};
      // A slot that is refused shows the same caption as an empty one. Its stamp is cleared, so
      // nothing from an earlier read remains.
      if (!SAVE_ReadSlot(0, 0, &r, i + 1, 0)) {
        std::snprintf(gCaptions[i], FE_MEMORY_TEXT, "%s", uiText(TEXT_SLOT_EMPTY));
        gStamps[i][0] = 0;
        continue;
      }
      // FE_MEMORY_SlotCaption wants a second buffer, whose text is thrown away in favour of the
      // stamp below.
      char unused[FE_MEMORY_TEXT];
      FE_MEMORY_SlotCaption(&r, textGetLanguage(), gCaptions[i], unused);
      // This screen's own stamp: the time, then month/day/year in English and day/month/year
      // in the other languages.
      const bool english = textGetLanguage() == 0;
      // For 1:02:03 on day 14 of month 5 and year 6, English gives "- 01:02:03 05/14/06" and the
      // others "- 01:02:03 14/05/06".
      std::snprintf(gStamps[i], FE_MEMORY_TEXT, "- %02d:%02d:%02d %02d/%02d/%02d", int(r.hours), int(r.minutes),
                    int(r.seconds), int(english ? r.month : r.day), int(english ? r.day : r.month), int(r.year));
    }
  }
  PrintSetFont(PRINT_FONT_MAIN);
  PrintSetScale(0.7f, 0.7f);
  PrintSetColour(rgba(0x7f, 0x7f, 0x7f, gScreen.alpha / 2));
  PrintX(uiText(TEXT_SELECT_FILE), 80, 12, 0, nullptr);
  for (int32_t i = 0; i < FE_MEMORY_SLOTS; ++i) {
    // At full alpha the chosen slot gets 229 and the others 127. Halved below, that makes 114
    // against 63, and this difference is the only mark of the cursor.
    const int32_t a = i == gSlotCursor ? int32_t(float(gScreen.alpha) * 0.9f) : gScreen.alpha / 2;
    PrintSetColour(rgba(0x7f, 0x7f, 0x7f, a / 2));
    const int32_t y = 112 + 11 * i;
    printRight(gCaptions[i], 246, y);
    PrintX(gStamps[i], 256, y, 0, nullptr);
  }
}

void drawBanner() {
  const bool german = textGetLanguage() == 3;
  const int32_t width = german ? 461 : 427, height = 60;
  // The box is centred on x = 256: it starts at 26 when 461 wide and at 43 when 427 wide. Its
  // texts are placed from x and width and so follow it.
  const int32_t x = 256 - width / 2, y = 82 - height / 2;
  pauseDrawBox(x, y, kDepth, width, height, rgba(48, 48, 80, 80), 0, 0, 0);
  PrintSetFont(PRINT_FONT_MAIN);
  PrintSetScale(0.7f, 0.7f);
  PrintSetColour(rgba(0x7f, 0x7f, 0x7f, 0x7f));
  printCentred(uiText(TEXT_STRIKE_LEVEL_UP), 92);
  char text[96];
  std::snprintf(text, sizeof text, "%s %s", pc_get_key_name(28), uiText(TEXT_VIEW_STRIKE_LIST));
  PrintX(text, x + 12, 126, 0, nullptr);
  std::snprintf(text, sizeof text, "%s %s", uiText(TEXT_BACK), pc_get_key_name(1));
  printRight(text, x + width - 12, 126);
}

void savePointDraw() {
  drawBackground();
  // The list replaces the whole page. As drawStatistics is not called, the counting stands still
  // until the list is left.
  if (gScreen.state == SAVEPOINT_SLOTS) {
    drawSlotList();
    return;
  }
  drawStatistics();
  // drawStatistics may just have ended the fade-out and popped the handler.
  if (gScreen.left) return;
  drawStateLine();
  if (gScreen.banner && gScreen.phase == PHASE_SHOWN && gScreen.alpha == 255) drawBanner();
  if (gScreen.strikeList) strikeListDraw();
}

void savePointLeave(int32_t covered) {
  ASSERT(!covered, "Can't push/pop savegame screen!");
  pauseUnfreezeHardwareLeaveAudio();
  gScreen.left = true;
  if (gBackgroundLoaded) {
    // Set before the call is scheduled, since releaseBackgroundLater does nothing without it.
    gBackgroundReleasePending = true;
    worldScheduleCall(releaseBackgroundLater, 0, 0, 2);
  }
  // The counts went into the totals in savePointEnter. Resetting them only now leaves the
  // mission's block intact for the whole visit.
  Mission_ResetStats();
}
}  // namespace

MAIN_HANDLER gSavePointHandler = {MAIN_HANDLER_FREEZE_WORLD | MAIN_HANDLER_TIMED_DESTROY, savePointEnter, nullptr,
                                  savePointUpdate, savePointDraw, savePointLeave};

MAIN_HANDLER* saveSavePointHandler() { return &gSavePointHandler; }
int32_t saveIsWriting() { return gScreen.writing ? 1 : 0; }

SAVEPOINT_STATS savePointReadStats() {
  const uint8_t* b = gMissionStats.block;
  SAVEPOINT_STATS s{};
  // The order is that of the block, where bowling comes before combat, and it must match the array
  // in savePointWriteStats. The eight counts fill bytes 0 to 15, and the four wider values follow
  // up to byte 31.
  int16_t* counts[8] = {&s.stealth, &s.doubles, &s.triples, &s.bowling, &s.combat, &s.dogTags, &s.dossierFiles, &s.comicCovers};
  for (int i = 0; i < 8; ++i) *counts[i] = le::i16(b + 2 * i);
  s.dossierFileBits = le::u32(b + 16);
  s.comicCoverBits = le::u32(b + 20);
  s.doublePoints = le::i32(b + 24);
  s.triplePoints = le::i32(b + 28);
  // Counts from a damaged block cannot go below nothing.
  for (int i = 0; i < 8; ++i) *counts[i] = std::max<int16_t>(*counts[i], 0);
  return s;
}

void savePointWriteStats(const SAVEPOINT_STATS& s) {
  uint8_t* b = gMissionStats.block;
  const int16_t counts[8] = {s.stealth, s.doubles, s.triples, s.bowling, s.combat, s.dogTags, s.dossierFiles, s.comicCovers};
  // Values are stored as given. A negative count keeps its bits here, but savePointReadStats turns
  // it into 0 when it is read back.
  for (int i = 0; i < 8; ++i) le::put16(b + 2 * i, uint16_t(counts[i]));
  le::put32(b + 16, s.dossierFileBits);
  le::put32(b + 20, s.comicCoverBits);
  le::put32(b + 24, uint32_t(s.doublePoints));
  le::put32(b + 28, uint32_t(s.triplePoints));
}

SAVEPOINT_VIEW savePointView() {
  SAVEPOINT_VIEW v{};
  v.state = gScreen.state;
  v.phase = gScreen.phase;
  v.alpha = gScreen.alpha;
  v.menu = gMenuChoice;
  v.slot = gSlotCursor;
  // Filled in for every state, so it means something only while stateText belongs to a question.
  v.choice = SAVEGAME_QUESTION_Choice(&gScreen.question);
  v.stateText = stateText(gScreen.state);
  v.stealth = gScreen.stealth;
  v.doubles = gScreen.doubles;
  v.triples = gScreen.triples;
  v.combat = gScreen.combat;
  v.bowling = gScreen.bowling;
  v.doublePoints = gScreen.doublePoints;
  v.triplePoints = gScreen.triplePoints;
  v.pointsShown = gScreen.pointsShown;
  v.countingDone = gScreen.countingDone;
  v.scoreShown = gScreen.scoreSounded;
  v.totalShown = gScreen.totalSounded;
  v.missionScore = gScreen.missionScore;
  v.banner = gScreen.banner;
  v.strikeList = gScreen.strikeList;
  v.savedThisVisit = gScreen.savedThisVisit;
  // Both arrays hold 64 characters. Changing the size of one alone would make this copy read past
  // its source or cut the text short.
  std::memcpy(v.dogTagTotals, gScreen.dogTagTotals, sizeof v.dogTagTotals);
  return v;
}
