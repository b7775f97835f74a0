// The mission loader: names the mission file of a level-list row or of the held playthrough,
// reads the mission number the file holds and makes it the current mission with its default
// start point. The mission itself is read when the game handler starts it.
#include "frontend/frontend.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/gamestate.h"
#include "core/platform/asyncfile.h"
#include "core/platform/vyx/plat.h"
#include "frontend/fe_gallery.h"
#include "frontend/fe_main.h"
#include "frontend/fe_quillax.h"
#include "frontend/savegame.h"
#include "frontend/viewer.h"
#include "host/le.h"
#include "level/mission.h"
#include "render/chunkfile.h"
#include "render/primbuff.h"
#include "render/text.h"
#include "render/vramtex.h"
#include "render/world.h"
#include "sound/music.h"
#include "core/platform/vyx/settings.h"

const FE_LEVEL_ROW gLevelList[FE_LEVEL_LIST_ROWS] = {
    {"Act I", 1},      {"Act II", 2},     {"Act III", 3},    {"Act IV", 4},     {"Act V", 5},
    {"Act VI", 6},     {"Act VII", 7},    {"Act VIII", 8},   {"Test level", 9}, {"Test level", 10},
    {"Test level", 11}, {"Test level", 12}, {"Test level", 13}, {"Test level", 14}, {"Test level", 15},
    {"Test level", 16}, {"Test level", 16}};

const int32_t gMissionStartPoints[FE_MISSION_NUMBERS] = {32, 29, 55, 0, 16, 46, 0, 67, 79, 89};

char gMissionFileName[256] = "";

namespace {
const char* const kLevelError = "Level err";
const char* const kUnknownChunk = "Unknown chunk type...\n";
const char* const kNumberNotSet = "Mission Number not set in Editor!";

const char* languageSuffix(int32_t language) {
  switch (language) {
    case 1: return "F";
    case 2: return "S";
    case 3: return "G";
    case 4: return "I";
    default: return "";
  }
}
}  // namespace

const char* FE_ParseMissionNumber(const uint8_t* data, size_t size, int32_t* number) {
  static char outside[64];
  *number = 0;
  size_t pos = 0;
  while (data && pos <= size && size - pos >= CHUNK_HEADER_SIZE) {
    CHUNK_HEADER h = chunkDecodeHeader(data + pos);
    pos += CHUNK_HEADER_SIZE;
    if (h.id == CHUNK_TERM) break;
    if (h.id != chunkId("DSMW")) return kUnknownChunk;
    const uint64_t list = uint64_t(h.fixupCount) * 4;
    // A chunk reaching past the end of the file is refused, not read beyond it.
    if (size - pos < list || size - pos - list < h.size) return kLevelError;
    const uint8_t* fixups = data + pos;
    const uint8_t* body = fixups + list;
    if (const char* bad = chunkApplyFixups(h, body, fixups)) return bad;
    // The record the slot at 76 names, with room for the number at its offset 20; of several
    // mission blocks the first is the mission.
    const uint8_t* record = chunkSlotPtr(body, h.size, 76);
    if (!record || !chunkSlotSpan(body, h.size, 76, 21)) return kLevelError;
    const int32_t n = int8_t(record[20]);
    if (n < 0 || n >= FE_MISSION_NUMBERS) {
      std::snprintf(outside, sizeof outside, "Mission number %d is not one of 0..%d", int(n), FE_MISSION_NUMBERS - 1);
      return outside;
    }
    *number = n;
    return nullptr;
  }
  // No mission block: no number, which the loader refuses.
  return nullptr;
}

namespace {
// The number the file holds, or 0 with why it was refused (null: the file holds no number).
int32_t readMissionNumber(const char* path, const char** why) {
  *why = nullptr;
  PCFILE* f = path && plat_file_exists(path) ? chunkFileOpen(path) : nullptr;
  if (!f || f->size == 0xFFFFFFFFu) {
    if (f) chunkFileClose(f);
    *why = kLevelError;
    return 0;
  }
  std::vector<uint8_t> bytes(f->size ? f->size : 1);
  const uint32_t got = f->size ? chunkFileRead(f, f->size, bytes.data()) : 0;
  chunkFileClose(f);
  int32_t number = 0;
  *why = FE_ParseMissionNumber(bytes.data(), got, &number);
  return number;
}

void logRefusal(const char* why, const char* path) {
  if (why == kUnknownChunk)
    plat_debug_printf("%s", why);
  else
    plat_debug_printf("%s (%s)\n", why, path);
}
}  // namespace

int32_t FE_ReadMissionNumber(const char* path) {
  const char* why = nullptr;
  const int32_t m = readMissionNumber(path, &why);
  if (why) logRefusal(why, path ? path : "");
  return m;
}

uint32_t FE_LoadMission(int32_t index, int32_t useList) {
  int32_t file = 0;
  const bool fromRecord = useList == 0 && (gGameFlags & 0x10u);
  if (fromRecord) {
    file = int16_t(gSaveRecord.mission);
    if (file > 4) file -= 2;
  } else if (index >= 0 && index < FE_LEVEL_LIST_ROWS) {
    file = gLevelList[index].file;
  } else {
    plat_debug_printf("%s: no level-list row %d\n", kLevelError, int(index));
    return 0;
  }
  char path[sizeof gMissionFileName];
  std::snprintf(path, sizeof path, "%smission%d%s%s", "data\\levels\\", int(file), languageSuffix(textGetLanguage()),
                ".dsm");
  const char* why = nullptr;
  const int32_t m = readMissionNumber(path, &why);
  // A refused file changes nothing: the caller stays in, or goes back to, the front end.
  if (m == 0) {
    logRefusal(why ? why : kNumberNotSet, path);
    return 0;
  }
  std::memcpy(gMissionFileName, path, sizeof path);
  gGameFlags |= 0x1u;
  gStartPoint = 0;
  if (fromRecord) gMission = (gMission & ~(0xFFu << 18)) | ((uint32_t(gSaveRecord.costume) & 0xFFu) << 18);
  if (!(gGameFlags & 0x20u)) gStartPoint = int8_t(uint8_t(gMissionStartPoints[m] & 0xFF));
  gMission = (gMission & ~0xFFFFu) | uint32_t(m);
  return uint32_t(m);
}

void FE_DrawLogo(const CAMERA* camera, float x, float y, int32_t sprite, uint32_t colour, float scale) {
  const VRAM_SPRITE* s = sprite >= 0 && sprite < int32_t(VRAM_SPRITE_COUNT) ? vramtexPeekSprite(sprite) : nullptr;
  // A sprite the set lacks draws nothing.
  if (!s || (s->width == 0 && s->height == 0)) return;
  const float hw = float(s->width / 2) * scale, hh = float(s->height / 2) * scale;
  PRIM_BLOCK* b = primsOpen(camera, nullptr, PRIMORDER_NOW);
  if (!b) return;
  primsSetScreen2DTransform(b, 0.0f, 0.0f);
  primsSetDepthAndAlphaTest(b, 8, 0, 0, 0);
  primsSetBlend(b, 3);
  primsSetTextureFromVRAMTGA(b, sprite);
  primsSetTextureWrap(b, 0, 0);
  const float positions[12] = {x - hw, y - hh, 0, x + hw, y - hh, 0, x - hw, y + hh, 0, x + hw, y + hh, 0};
  const float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  primsAddStripCopyTextured(b, 4, positions, uvs, &colour, 0);
  primsClose(b);
}

void FE_WARDROBE_Leave(FE_SCREEN*) {
  VIEWER_Shutdown();
  gGallerySpin = 0;
  gWardrobe.state = FE_WR_IDLE;
  gWardrobe.selected = 0;
  gWardrobe.chosen = 0;
  FE_WARDROBE_ReleasePicture();
  gMenuSoundsMuted = 0;
  gGalleryOwnsBack = 0;
  gFrontEndOverlayOff = 0;
}

void FE_GALLERY_Leave(FE_SCREEN*) {
  gGallerySpin = 0;
  gMovieGallery.state = FE_MG_WAITING;
  gMovieGallery.go = 1;
  FE_MOVIEGALLERY_ReleasePicture();
  musicPlayTrack(40, 1);
  musicSetVolume(float(gMusicVolume) * 0.01f);
  gMenuSoundsMuted = 0;
  gGalleryOwnsBack = 0;
}

// The path of a language's own file (the title screen's image, the act images): the game installs
// it at start-up; before that callers take their plain name.
const char* (*gFeLanguageFilePath)(const char* name) = nullptr;
// A word of the front end that the main loop clears before the first handler is pushed; nothing
// in the front end reads it.
uint32_t gFeStartupWord = 0;
