#pragma once
// The sprite texture set: 745 pictures addressed by id, each a rectangle of one texture page.
// Three files named from a base ("DATA\VRAM\VRAMTGA") with "_0" and an extension: ".INF" (the
// 745 40-byte records and the 32-byte name table), ".TPS" (12 bytes per page) and ".xpr" (the
// page textures, texture k being page k). The record and name table are validated before use;
// a damaged or missing set is logged and refused, and the game goes on without sprites.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IDirect3DTexture8;

constexpr uint32_t VRAM_SPRITE_COUNT = 745;
constexpr uint32_t VRAM_RECORD_SIZE = 40;
constexpr uint32_t VRAM_NAME_SIZE = 32;
constexpr uint32_t VRAM_NAMES_OFFSET = VRAM_SPRITE_COUNT * VRAM_RECORD_SIZE;  // 29800
constexpr uint32_t VRAM_PAGE_RECORD_SIZE = 12;
constexpr uint32_t VRAM_MAX_PAGES = 29;  // the sprite pools' sort bins take pages 0..28
constexpr uint16_t VRAM_NOT_FOUND = 0xFFFF;

// One picture as the game reads it (v measured from the top of the page).
struct VRAM_SPRITE {
  uint16_t page;
  uint8_t fontKind;
  int16_t width, height;  // virtual-screen units
  uint32_t flags;         // bits 0-11 name index, bit 12 font flag, bits 13-20 glyph advance
  float uMin, vMin, uMax, vMax;
};

// The parsed and checked ".INF" and page count. An empty error means sound.
struct VRAM_SET {
  std::vector<VRAM_SPRITE> sprites;
  std::vector<std::string> names;  // one per name-table entry
  uint32_t pageCount = 0;
  std::string error;
};
// Reads the ".INF" bytes and the ".TPS" size. Refused (error set, no sprites) when the file is
// too short, a name index lies past the table, a page is not below the page count, the page
// count is 30 or more, or a rectangle of a present sprite leaves 0..1 of its page.
VRAM_SET vramtexParse(const uint8_t* inf, size_t infSize, uint32_t tpsSize);

void vramtexLoad(const char* baseName);
void vramtexUnload();
bool vramtexLoaded();
// The record of an id, or null when no set is loaded or the id is past the table. A record
// whose width and height are both 0 is not available: a failed check "TGA not available".
const VRAM_SPRITE* vramtexGetSprite(int32_t id);
// The record of an id without that check (null when no set is loaded or the id is past it).
const VRAM_SPRITE* vramtexPeekSprite(int32_t id);
uint32_t vramtexPageCount();
// The texture of a page (null when the set or the page has none).
IDirect3DTexture8* vramtexGetPageTexture(uint32_t page);
// The first id whose name matches without regard to case; VRAM_NOT_FOUND when none does.
uint16_t vramtexFindByName(const char* name);
// Uses a parsed set without page textures (tests of the code that draws sprites).
void vramtexUseSet(VRAM_SET set);
