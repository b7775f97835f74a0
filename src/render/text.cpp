// Text tables by language, the message queue, positional messages and the reward banner.
#include "render/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/gamestate.h"
#include "core/main.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/plat.h"
#include "core/useful.h"
#include "render/Print.h"
#include "render/object.h"
#include "render/texttables.h"

// Text enters as ids looked up in the current language's table or as plain strings. Strings are
// queued, split into lines and faded in and out by textUpdateMessages. Positional messages wait in
// their own array until the player comes within range, then go into the same queue. The reward
// banner takes precedence: while it is active the queue neither draws nor advances. Everything
// about rooms, score and strikes comes through gHooks, so those hooks have to be installed before
// the parts that depend on them do anything useful.
int16_t gLanguage = 0;
// Both table pointers stay null until textSelectLanguage is given a language in 0..4; an
// out-of-range language leaves the previous tables in place.
const char* const* gTextTable = nullptr;
const char* const* gDialogueTable = nullptr;
int32_t gLastHintMessageFrame = -6000;

namespace {
const char kEmpty[] = "";

const TEXT_LANGUAGE_CONTENT* const kContent[5] = {&kTextEnglish, &kTextFrench, &kTextSpanish, &kTextGerman,
                                                  &kTextItalian};

// Static storage per language, so pointers handed out through TEXT_TABLE stay valid after another
// language is selected.
struct BUILT_TABLE {
  const char* ui[TEXT_UI_COUNT + 1];
  const char* dialogue[TEXT_DIALOGUE_COUNT + 1];
  TEXT_TABLE table;
  bool built = false;
};
BUILT_TABLE gTables[5];

// Lays a language's entries out by id; ids it has no text for read as the shared empty string,
// and an entry outside the table's size is left out.
void build(int32_t language) {
  BUILT_TABLE& t = gTables[language];
  if (t.built) return;
  // Every slot is filled first, so an id with no entry reads as an empty string rather than null;
  // the terminating nulls have to be written after this fill, which covers them too.
  for (const char*& s : t.ui) s = kEmpty;
  for (const char*& s : t.dialogue) s = kEmpty;
  t.ui[TEXT_UI_COUNT] = nullptr;
  t.dialogue[TEXT_DIALOGUE_COUNT] = nullptr;
  const TEXT_LANGUAGE_CONTENT& c = *kContent[language];
  // When an id occurs twice in the content, the later entry wins.
  for (size_t i = 0; i < c.uiCount; ++i)
    if (c.ui[i].id >= 0 && c.ui[i].id < TEXT_UI_COUNT) t.ui[c.ui[i].id] = c.ui[i].text;
  for (size_t i = 0; i < c.dialogueCount; ++i)
    if (c.dialogue[i].id >= 0 && c.dialogue[i].id < TEXT_DIALOGUE_COUNT)
      t.dialogue[c.dialogue[i].id] = c.dialogue[i].text;
  t.table = TEXT_TABLE{t.ui, t.dialogue};
  t.built = true;
}

// --- the message queue ---
struct MESSAGE_QUEUE {
  char slots[TEXT_MESSAGE_SLOTS][TEXT_MESSAGE_LENGTH];
  float seconds[TEXT_MESSAGE_SLOTS];
  // count is the number of messages still waiting, without the one on screen. read stays on the
  // shown message's slot until it ends.
  int16_t count, write, read;
  uint32_t colour;
  TEXT_BLOCK block;
};
MESSAGE_QUEUE gQueue{};

// --- positional messages ---
struct POSITIONAL_MESSAGE {
  int16_t room;
  float position[3];
  float radius;
  // The pointer is kept, not a copy, so the text must outlive the record.
  const char* text;
  uint32_t colour;
  float seconds;
  // Seconds left before the distance is measured again; it runs down only on frames in which the
  // room is seen.
  float recheck;
};
POSITIONAL_MESSAGE gPositional[TEXT_MAX_POSITIONAL];
TEXT_WORLD_HOOKS gHooks{};

// The number of positional messages lives in bits 22..29 of gWorldFlags, not beside the array;
// three records read as 0x00C00000. Code that rewrites those bits changes how many records are
// live.
constexpr uint32_t kPmShift = 22, kPmMask = 0xFFu << kPmShift;
int32_t pmCount() { return int32_t((gWorldFlags & kPmMask) >> kPmShift); }
void pmSetCount(int32_t n) { gWorldFlags = (gWorldFlags & ~kPmMask) | (uint32_t(n) << kPmShift & kPmMask); }

// --- the reward banner ---
struct REWARD_BANNER {
  const char* title;
  const char* subtitle;
  float duration, timeLeft;
  uint32_t flags;  // bit 0 active; bits 1..15 in style; bits 16..30 out style
  uint8_t colour[4];
  int32_t sparkleLine;  // 0 title, 1 subtitle
  int32_t sparkleIndex;  // -1: the line has no character to sparkle on
};
REWARD_BANNER gBanner{};

float distanceTo(const float* p) {
  const float dx = p[0] - gPlayerPosition.x, dy = p[1] - gPlayerPosition.y, dz = p[2] - gPlayerPosition.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A random character of the line that is not a space, among indices 0..length-2; -1 when the
// line has none (shorter than two characters or blank there).
int32_t pickSparkle(const char* line) {
  if (!line) return -1;
  const int32_t length = int32_t(std::strlen(line));
  int32_t candidates = 0;
  for (int32_t i = 0; i + 1 < length; ++i) candidates += line[i] != ' ';
  // Leaves before the modulo below, which would otherwise divide by zero.
  if (candidates == 0) return -1;
  int32_t k = useful_rand() % candidates;
  // The second pass must use the same test as the count above, so that k always lands on a
  // candidate. For "AB C" the candidates are indices 0 and 1, and k = 1 returns 1.
  for (int32_t i = 0; i + 1 < length; ++i)
    if (line[i] != ' ' && k-- == 0) return i;
  return -1;
}

// Style -1 asks for a random one of 0, 1 and 2; other values pass through.
int32_t randomStyle(int32_t style) { return style == -1 ? useful_rand() % 3 : style; }
}  // namespace

// --- language and lookup ---

const TEXT_TABLE& textGetTable(int32_t language) {
  // The language is used as an index without a range check, so callers must pass 0..4.
  build(language);
  return gTables[language].table;
}

int16_t textGetLanguage() { return gLanguage; }

void textSelectLanguage(int32_t language) {
  gLanguage = int16_t(language);
  if (language < 0 || language > 4) return;
  const TEXT_TABLE& t = textGetTable(language);
  gTextTable = t.ui;
  gDialogueTable = t.dialogue;
}

int32_t textGetLogoSprite() {
  switch (gLanguage) {
    case 0: return gRegionUS ? 49 : 104;
    case 1: return 101;
    case 2: return 103;
    case 3: return 104;
    case 4: return 102;
    default: return 49;
  }
}

// --- the message queue ---

int32_t textAddMessage(const char* text, float seconds, int32_t clearFirst) {
  // Returns 1 when the message was queued and 0 when it was refused.
  if (!text) return 0;
  if (gLanguage >= 1 && gLanguage <= 4) {
    const TEXT_LANGUAGE_CONTENT& c = *kContent[gLanguage];
    // The first phrase found anywhere in the text replaces the whole text, not just the phrase.
    // English has no such pass.
    for (size_t i = 0; i < c.fixCount; ++i)
      if (std::strstr(text, c.fixes[i].wrong)) {
        text = c.fixes[i].correct;
        break;
      }
  }
  if (gGameFlags & 4u) return 0;
  // Clearing comes after the game-flag test, so a refused message leaves the queue alone, and
  // before the full test, so there is then always a free slot.
  if (clearFirst) textClearMessages();
  if (gQueue.count >= TEXT_MESSAGE_SLOTS) return 0;
  gQueue.seconds[gQueue.write] = seconds;
  // A text longer than a slot keeps its first 79 characters.
  std::snprintf(gQueue.slots[gQueue.write], TEXT_MESSAGE_LENGTH, "%s", text);
  gQueue.write = int16_t((gQueue.write + 1) % TEXT_MESSAGE_SLOTS);
  ++gQueue.count;
  return 1;
}

void textClearMessages() {
  gQueue.count = gQueue.write = gQueue.read = 0;
  gQueue.colour = 0xFFFFFFFFu;
  gQueue.block.showing = 0;
  // Clearing the queue also ends a running reward banner, so a message added with clearFirst does
  // too.
  gBanner = REWARD_BANNER{};
  gLastHintMessageFrame = -6000;
}

void textSkipMessage(int32_t keep) {
  if (!keep) {
    textClearMessages();
    return;
  }
  // Leaves one nominal frame of the message, so the next update draws it almost transparent and
  // ends it through the normal path, which also advances read.
  if (gQueue.block.showing) gQueue.block.elapsed = gQueue.block.duration - 1.0f / 59.82f;
}

int32_t textQueuedMessages() { return gQueue.count; }
const TEXT_BLOCK& textCurrentMessage() { return gQueue.block; }

void textUpdateMessages() {
  if ((gGameFlags & 4u) || (gBanner.flags & 1u)) return;
  TEXT_BLOCK& b = gQueue.block;
  if (!b.showing) {
    if (gQueue.count == 0) return;
    // The count drops here but read moves only when the message ends. Five more can therefore wait
    // while one shows; the fifth reuses the shown slot, which is harmless because the block holds
    // its own copy of the text and its duration.
    --gQueue.count;
    // Font and scale must match those used for drawing below, because the split measures widths
    // with them.
    PrintSetFont(PRINT_FONT_MAIN);
    PrintSetScale(0.8f, 1.0f);
    textSplitLines(&b, gQueue.slots[gQueue.read], TEXT_MESSAGE_WIDTH);
    b.duration = gQueue.seconds[gQueue.read];
    return;
  }
  float alpha = 128.0f;
  // Fades over a quarter second at each end: at 0.1 s the alpha is 0.1 x 4 x 128 = 51. The fade-in
  // is tested first, so it wins when a short message would be in both.
  if (b.elapsed < 0.25f)
    alpha = b.elapsed * 4.0f * 128.0f;
  else if (b.duration - b.elapsed < 0.25f)
    alpha = std::fmax(0.0f, (b.duration - b.elapsed) * 4.0f * 128.0f);
  PrintSetFont(PRINT_FONT_MAIN);
  PrintSetScale(0.8f, 1.0f);
  PrintSetColour((gQueue.colour & 0x00FFFFFFu) | uint32_t(int32_t(alpha)) << 24);
  int32_t y = 44;
  textDrawLines(&b, &y, 14);
  b.elapsed += gFrameTime;
  if (b.elapsed >= b.duration) {
    b.showing = 0;
    gQueue.read = int16_t((gQueue.read + 1) % TEXT_MESSAGE_SLOTS);
  }
  PrintSetAlpha(128);
}

// Returns how many leading characters fit, taking whole runs of spaces and whole words in turn.
// Each width is measured from the start of the text, not per word. A result of 0 is possible when
// leading spaces alone are too wide.
int32_t textFitChars(const char* text, int32_t width) {
  char piece[TEXT_MESSAGE_LENGTH * 8];
  auto widthOf = [&](int32_t n) {
    const int32_t m = n < int32_t(sizeof piece) - 1 ? n : int32_t(sizeof piece) - 1;
    std::memcpy(piece, text, size_t(m));
    piece[m] = 0;
    return PrintGetStringWidth(piece);
  };
  int32_t taken = 0;
  while (text[taken]) {
    int32_t end = taken;
    if (text[taken] == ' ') {
      while (text[end] == ' ') ++end;
      if (widthOf(end) > width) break;
    } else {
      while (text[end] && text[end] != ' ') ++end;
      if (widthOf(end) >= width) {
        // A word wider than the whole line breaks inside itself rather than never fitting.
        if (taken == 0) {
          // Takes the longest prefix narrower than the width, and at least one character. With
          // glyphs 10 units wide and a width of 100, a 15-letter word breaks after 9.
          int32_t n = 1;
          while (n + 1 <= end && widthOf(n + 1) < width) ++n;
          return n;
        }
        break;
      }
    }
    taken = end;
  }
  return taken;
}

void textSplitLines(TEXT_BLOCK* block, const char* text, int32_t width) {
  // Resets everything but the duration, which the caller sets.
  block->showing = 1;
  block->elapsed = 0.0f;
  block->lineCount = 0;
  if (!text) text = "";
  if (PrintGetStringWidth(text) <= width && std::strlen(text) < size_t(TEXT_MESSAGE_LENGTH)) {
    std::snprintf(block->lines[0], TEXT_MESSAGE_LENGTH, "%s", text);
    block->lineCount = 1;
    return;
  }
  while (*text) {
    int32_t n = textFitChars(text, width);
    // At least one character is taken each time round, or the loop would never end; the upper
    // limit of 79 leaves room for the terminator.
    if (n <= 0) n = 1;
    if (n > TEXT_MESSAGE_LENGTH - 1) n = TEXT_MESSAGE_LENGTH - 1;
    if (block->lineCount >= TEXT_BLOCK_LINES) {
      plat_fatal_error("text split", __FILE__, __LINE__);
    }
    std::memcpy(block->lines[block->lineCount], text, size_t(n));
    block->lines[block->lineCount][n] = 0;
    ++block->lineCount;
    text += n;
  }
}

// y is advanced past the last line, so the caller can go on drawing below the block.
void textDrawLines(TEXT_BLOCK* block, int32_t* y, int32_t lineStep) {
  for (int32_t i = 0; i < block->lineCount; ++i) {
    PrintXCentred(block->lines[i], *y, 0, nullptr);
    *y += lineStep;
  }
}

// --- positional messages ---

void textSetWorldHooks(const TEXT_WORLD_HOOKS& hooks) { gHooks = hooks; }

void textAddPositionalMessage(int16_t room, const float* position, float radius, const char* text, int32_t,
                              float seconds) {
  const int32_t n = pmCount();
  if (n >= TEXT_MAX_POSITIONAL) plat_fatal_error("Too many PM", __FILE__, __LINE__);
  // A recheck of 0 makes the first frame that sees the room measure the distance at once.
  gPositional[n] = POSITIONAL_MESSAGE{room, {position[0], position[1], position[2]}, radius, text, 0xFFFFFFu,
                                      seconds, 0.0f};
  pmSetCount(n + 1);
}

int32_t textPositionalMessageCount() { return pmCount(); }

void textUpdatePositionalMessages() {
  int32_t n = pmCount();
  for (int32_t i = 0; i < n; ++i) {
    POSITIONAL_MESSAGE& m = gPositional[i];
    auto remove = [&] {
      // The last record fills the gap, so order is not kept. After this call m refers to the moved
      // record, which is why each use is followed by continue.
      gPositional[i] = gPositional[n - 1];
      --n;
      pmSetCount(n);
    };
    // With no roomExists hook every room counts as gone and the records are dropped, so the hooks
    // must be in place before this runs.
    if (!gHooks.roomExists || !gHooks.roomExists(m.room)) {
      remove();  // the moved record waits for the next frame
      continue;
    }
    if (!gHooks.roomSeenMask || gHooks.roomSeenMask(m.room) == 0) continue;
    m.recheck = std::fmax(0.0f, m.recheck - gFrameTime);
    if (m.recheck > 0.0f) continue;
    const float d = distanceTo(m.position);
    if (d <= m.radius) {
      // The message is added before the removal, since afterwards m would supply another record's
      // text. It fires once and replaces whatever was queued.
      textAddMessage(m.text, m.seconds, 1);
      remove();
      continue;
    }
    // The hook gets the squared distance beyond the radius: radius 5 at distance 8 passes 9. An
    // answer of 30 frames then waits 0.5 s; without the hook the distance is measured on every
    // frame that sees the room.
    const float beyond = d - m.radius;
    const int32_t frames = gHooks.recheckDelay ? gHooks.recheckDelay(beyond * beyond) : 0;
    m.recheck = float(frames) / 60.0f;
  }
}

// --- the reward banner ---

void textShowSkillReward(const char* title, const char* subtitle, float seconds, int32_t points, int32_t inStyle,
                         int32_t outStyle) {
  if (gGameFlags & (4u | 8u)) return;
  // The points are added once, here, and not when the banner ends; a refused banner adds none.
  if (gHooks.addScore) gHooks.addScore(points);
  REWARD_BANNER& b = gBanner;
  b.title = title;
  b.subtitle = subtitle;
  b.duration = b.timeLeft = seconds;
  for (int32_t i = 0; i < 3; ++i) b.colour[i] = uint8_t(useful_rand() % 64 + 64);
  b.colour[3] = 128;
  const uint32_t in = uint32_t(randomStyle(inStyle)) & 0x7FFFu, out = uint32_t(randomStyle(outStyle)) & 0x7FFFu;
  // In style 2 with out style 1 packs to 1 | 4 | 0x10000 = 0x10005.
  b.flags = 1u | in << 1 | out << 16;
  b.sparkleLine = subtitle ? useful_rand() % 2 : 0;
  b.sparkleIndex = pickSparkle(b.sparkleLine ? subtitle : title);
}

bool textRewardActive() { return gBanner.flags & 1u; }

// The game's draw asks for the reward messages while their switch is on; the banner is stepped
// and drawn in one go by rewardMessageUpdate in the world update, so by the draw there is
// nothing of it left to put on screen. The switch stays for the inspector.
uint32_t gRewardMessagesSwitch = 1;
void rewardMessagesDraw() {}

void rewardMessageUpdate() {
  REWARD_BANNER& b = gBanner;
  if (!(b.flags & 1u)) return;
  b.timeLeft -= gFrameTime;
  if (b.timeLeft < 0.0f) {
    b.flags &= ~1u;
    return;
  }
  if (!ASSERT(b.title != nullptr, "No text string in rewardMessageUpdate")) return;
  // f runs from 0 to 1 during the first 0.3 s and back to 0 during the last 0.3 s. Between them it
  // stays 1 with style -1, so no movement applies. Alpha follows f in every style.
  const float passed = b.duration - b.timeLeft;
  float f = 1.0f;
  int32_t style = -1;
  if (passed < 0.3f) {
    f = passed * 3.3333f;
    style = int32_t((b.flags >> 1) & 0x7FFFu);
  } else if (b.timeLeft < 0.3f) {
    f = b.timeLeft * 3.3333f;
    style = int32_t((b.flags >> 16) & 0x7FFFu);
  }
  float sx = 1.15f, sy = 1.25f;
  // Style 2 shrinks into place from a large scale: at f = 0.5 the horizontal scale is 11.15.
  if (style == 2) {
    sx = (1.0f - f) * 20.0f + 1.15f;
    sy = (1.0f - f) * 20.0f + 1.25f;
  }
  const VRAM_SPRITE* line = PrintSetFont(PRINT_FONT_MAIN);
  (void)line;
  PrintSetGlowMode(1);
  PrintSetScale(sx, sy);
  PrintSetColour(b.colour[0], b.colour[1], b.colour[2], int32_t(f * 128.0f));
  const float baseY = float(448 - gPrintState.lineHeight) / 8.0f;
  float titleY = baseY, subY = baseY, titleDX = 0.0f, subDX = 0.0f;
  // With a subtitle the two lines start together and part as f grows. A line height of 16 gives a
  // base of 54, and at f = 1 the lines sit at 46 and 61.
  if (b.subtitle) {
    titleY = float(int32_t(baseY - 7.5f * f));
    subY = float(int32_t(baseY + 7.5f * f));
  }
  // Style 0 slides the lines in from opposite sides, at f = 0.5 by 256 units each; style 1 does
  // the same vertically.
  if (style == 0) {
    titleDX = 512.0f * (1.0f - f);
    subDX = -512.0f * (1.0f - f);
  } else if (style == 1) {
    titleY -= 224.0f * (1.0f - f);
    subY += 224.0f * (1.0f - f);
  }
  float starX = 0.0f, starY = 0.0f;
  bool star = false;
  PrintX(b.title, PrintGetCentredX(b.title) + int32_t(titleDX), int32_t(titleY), 0, nullptr);
  // PrintGetCharPosition is given no string, so it must directly follow the PrintX of the line it
  // asks about.
  if (b.sparkleLine == 0 && b.sparkleIndex >= 0) star = PrintGetCharPosition(b.sparkleIndex, &starX, &starY);
  if (b.subtitle) {
    PrintX(b.subtitle, PrintGetCentredX(b.subtitle) + int32_t(subDX), int32_t(subY), 0, nullptr);
    if (b.sparkleLine == 1 && b.sparkleIndex >= 0) star = PrintGetCharPosition(b.sparkleIndex, &starX, &starY);
  }
  // The cosine is positive only in the middle half of the banner's life and peaks at its midpoint.
  // For a 2 s banner the star shows between 1.5 s and 0.5 s left, and c is also its alpha.
  const float c = float(std::cos((b.timeLeft / b.duration - 0.5f) * 2.0f * 3.14159265f));
  if (star && c > 0.0f && gHooks.drawSpinningSprite) gHooks.drawSpinningSprite(starX - 2.0f, starY + 2.0f, 25.0f, c, 6.0f);
  PrintSetGlowMode(0);
}

// --- formatting ---

char* textBuildButtonComboString(char* out, int32_t presses) {
  // The caller's buffer needs 12 bytes for the longest result, four two-letter symbols with three
  // plus signs.
  if (presses == -1) presses = gHooks.strikePresses ? gHooks.strikePresses() : 0;
  const bool twoLetters = gLanguage == 1 || gLanguage == 2 || gLanguage == 4;
  const size_t letters = twoLetters ? 2 : 1;
  char a[3] = {}, k[3] = {};
  const char* action = gTextTable ? gTextTable[TEXT_BUTTON_ACTION] : "A";
  const char* kick = gTextTable ? gTextTable[TEXT_BUTTON_KICK] : "K";
  for (size_t i = 0; i < letters && action[i]; ++i) a[i] = action[i];
  for (size_t i = 0; i < letters && kick[i]; ++i) k[i] = kick[i];
  char all[16];
  std::snprintf(all, sizeof all, "%s+%s+%s+%s", a, k, a, k);
  // Cut after presses + 1 symbols.
  int32_t symbols = presses + 1;
  if (symbols < 1) symbols = 1;
  size_t at = 0;
  // Stops at the plus sign after the last wanted symbol: presses = 1 turns "A+K+A+K" into "A+K".
  // From 3 presses up no such sign is found and the whole string stays.
  for (int32_t s = 0; all[at]; ++at)
    if (all[at] == '+' && ++s == symbols) break;
  all[at] = 0;
  std::strcpy(out, all);
  return out;
}

int32_t textFormatPoints(char* out) {
  const int32_t n = gHooks.strikeCounter ? gHooks.strikeCounter() : 0;
  const int32_t p = gHooks.strikePoints ? gHooks.strikePoints() : 0;
  // A counter of 2 with 500 points gives 1500. The value is also returned, so callers need not
  // parse the text.
  const int32_t value = (n + 1) * p;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", value);
  const char separator = gLanguage == 1 ? ' ' : gLanguage == 0 ? ',' : '.';
  // One separator before each group of three digits from the right (values below 1000 have
  // none).
  const char* d = digits;
  char* o = out;
  // The sign is copied first so that it does not count as a digit in the grouping.
  if (*d == '-') *o++ = *d++;
  const int32_t length = int32_t(std::strlen(d));
  for (int32_t i = 0; i < length; ++i) {
    // A separator goes in where the digits left are a multiple of three: 1234567 gets one before
    // indices 1 and 4, giving "1,234,567" in English. The longest 32-bit value needs 15 bytes in
    // out.
    if (i > 0 && (length - i) % 3 == 0) *o++ = separator;
    *o++ = d[i];
  }
  *o = 0;
  return value;
}
