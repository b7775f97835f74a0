#pragma once
// Saving: the save record of a playthrough and its eight slot files, the high-score table and
// its file, all in the folder "Save" under the base directory.
//
// A slot file is the 144-byte image of a SAVE_RECORD and "hiscores.dat" the 56-byte image of
// the HISCORE_TABLE, both little-endian and read and written through le.h, never by casting.
// Every file is written beside its old self and renamed over it (ini_save_file), so a failed
// write keeps the old file. A slot is taken only whole, of version 10, with a matching
// checksum and every field in range; anything else reads as no save at all, its reason logged.
// The storage port and unit of each call are kept from the memory-card layer and ignored.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "core/gamestate.h"

// The high-score table as the game holds it: five entries, best first. The file's image is
// 5 scores (u32), 5 x 3 initials, a pad byte and 5 game numbers (i32).
struct HISCORE_TABLE {
  uint32_t score[5];
  char initials[5][3];
  uint8_t pad;
  int32_t gameNumber[5];
};
constexpr uint32_t HISCORE_FILE_BYTES = 56;
extern HISCORE_TABLE gHiscoreTable;

// The saved playthrough, native; its file image is 144 bytes (offsets in the comments).
struct SAVE_RECORD {
  uint16_t version;            // 0x00, 10
  uint8_t reserved02[2];       // 0x02
  uint16_t mission;            // 0x04, low 16 bits of gMission
  uint8_t reserved06[2];       // 0x06
  int16_t startPoint;          // 0x08, gStartPoint as a signed byte
  int16_t strikeLevel;         // 0x0a, 0..3
  uint32_t infoDialogsShown;   // 0x0c
  uint8_t unlockFlags[4];      // 0x10
  uint8_t reserved14[4];       // 0x14
  uint32_t movieUnlocks;       // 0x18
  float health;                // 0x1c, 12345.0 without a player
  float rage;                  // 0x20, 54321.0 without a player
  int16_t dogTagTotal;         // 0x24
  int16_t dossierFileCount;    // 0x26
  int16_t comicCoverCount;     // 0x28
  uint16_t movieUnlockCount;   // 0x2a
  uint32_t comicCoverBits;     // 0x2c
  uint32_t dossierFileBits;    // 0x30
  int32_t actPart;             // 0x34
  int32_t totalScore;          // 0x38
  int32_t gameNumber;          // 0x3c
  uint8_t reserved40;          // 0x40
  uint8_t seconds;             // 0x41
  uint8_t minutes;             // 0x42
  uint8_t hours;               // 0x43
  uint8_t reserved44;          // 0x44
  uint8_t day;                 // 0x45, 1..31
  uint8_t month;               // 0x46, 1..12
  uint8_t year;                // 0x47, modulo 100
  int32_t costume;             // 0x48, -1..6
  uint8_t reserved4c[32];      // 0x4c
  uint32_t optionWords[8];     // 0x6c
  uint32_t checksum;           // 0x8c
};
constexpr uint32_t SAVE_RECORD_BYTES = 144;
constexpr uint16_t SAVE_RECORD_VERSION = 10;
constexpr float SAVE_NO_PLAYER_HEALTH = 12345.0f;
constexpr float SAVE_NO_PLAYER_RAGE = 54321.0f;
extern SAVE_RECORD gSaveRecord;  // the current playthrough; cleared at start-up and by the name entry

// The option words' globals that are no settings of their own: the two kept words (saved and
// restored, read by nothing) and the fourth byte of the initials' word.
extern uint32_t gKeptOptionWords[2];
extern uint8_t gInitialsReservedByte;
// The player's initials (option word 7): three characters, "AAA" by default.
extern char gEnteredInitials[3];
// The game number a new playthrough takes; 4 at start.
extern int32_t gNextGameNumber;

// The record's file image and back; reserved bytes travel as they are.
void SAVE_EncodeRecord(const SAVE_RECORD& record, uint8_t out[SAVE_RECORD_BYTES]);
void SAVE_DecodeRecord(const uint8_t in[SAVE_RECORD_BYTES], SAVE_RECORD* record);
// The sum of the bytes at even offsets 0..138 of the image, each a signed byte.
uint32_t SAVE_Checksum(const uint8_t image[SAVE_RECORD_BYTES]);
// The sum over the record's image.
uint32_t SAVE_RecordChecksum(const SAVE_RECORD& record);
// Null when the record may be applied; else why not (version, checksum or the field out of range).
const char* SAVE_CheckRecord(const SAVE_RECORD& record);
// Null when the bytes are one whole record passing the checks, then decoded into record (else
// untouched); otherwise why they are not taken.
const char* SAVE_ParseSlot(const uint8_t* data, size_t size, SAVE_RECORD* record);
// Null when the bytes are a high-score image the reader takes, decoded into table (else
// untouched); otherwise why not.
const char* SAVE_ParseHiscores(const uint8_t* data, size_t size, HISCORE_TABLE* table);
// The eight option words from their globals, and back.
void SAVE_GetOptionWords(uint32_t words[8]);
void SAVE_SetOptionWords(const uint32_t words[8]);
// An initial the front-end font can print: a blank or a glyph code 33..168.
bool SAVE_InitialInFont(uint8_t c);

// The local time the record's stamp takes; tests install their own. Null restores the clock.
using SAVE_TIME_SOURCE = std::tm (*)();
void SAVE_SetTimeSource(SAVE_TIME_SOURCE source);

// Fills the record from the game state, stamps it and sums it; sets bit 4 of gGameFlags.
void SAVE_BuildRecord(SAVE_RECORD* record);
// Copies the record into the game state (health and rage only with a player; not the game number).
void SAVE_ApplyRecord(const SAVE_RECORD* record);
// The playthrough's progress of a record (strike level, counts and their bits, total score,
// unlock flags, movie unlocks, dialogs shown) into the game state; the record's apply and the
// mission start's restore both take it.
void SAVE_ApplyProgress(const SAVE_RECORD* record);
// Writes the high-score file (silently on failure), then the slot (1..8): 0 when it was written
// whole, nonzero otherwise (the old slot is then kept).
int32_t SAVE_WriteSlot(int32_t port, int32_t unit, const SAVE_RECORD* record, int32_t slotNumber);
// 1 when the slot held a whole record that passes the checks, copied into record (and applied
// with apply nonzero); 0 otherwise, with record and the game state untouched.
int32_t SAVE_ReadSlot(int32_t port, int32_t unit, SAVE_RECORD* record, int32_t slotNumber, int32_t apply);
// True when any file of the folder matches Ravvik*.SAV (any case), whatever it holds.
bool SAVE_AnySaveExists();
// Reads "hiscores.dat" over gHiscoreTable when it is exactly 56 bytes and holds no game number
// 2147483647; initials outside the font read "AAA". Anything else keeps the table.
void SAVE_ReadHiscores(int32_t port, int32_t unit);
// Removes temporary files a broken write left in the folder, then reads the high scores; 1.
int32_t SAVE_LoadHiscores();
int32_t SAVE_GetUnitStatus(int32_t port, int32_t unit);  // 0, ready
int32_t SAVE_FormatUnit(int32_t port, int32_t unit);     // 0, success
// Enters the score for gGameNumber with the player's initials: each playthrough holds at most one
// entry, which moves up as its total grows; equal scores stay above the new one.
void SAVEGAME_InsertHiscore(uint32_t score);
// The largest game number of the table (signed, from 0); 4 when it is below 5.
int32_t FE_PLAYERPOINTS_MaxGameNumber();

// The disk paths (mapped) of the save folder, a slot (1..8) and the high-score file.
std::string SAVE_FolderPath();
std::string SAVE_SlotPath(int32_t slotNumber);
std::string SAVE_HiscorePath();
// The game paths the layer forms: "<base>\Save\Ravvik03.SAV", "<base>\Save\hiscores.dat".
std::string SAVE_SlotName(int32_t slotNumber);
// The high-score table's file image and back (the reader's checks are SAVE_ReadHiscores').
void SAVE_EncodeHiscores(const HISCORE_TABLE& table, uint8_t out[HISCORE_FILE_BYTES]);
// False when the image is refused (a game number 2147483647); initials outside the font read "AAA".
bool SAVE_DecodeHiscores(const uint8_t in[HISCORE_FILE_BYTES], HISCORE_TABLE* table);
