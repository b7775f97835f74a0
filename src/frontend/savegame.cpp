// The save layer: building a save record from the game state and restoring it, the slot files
// and the high-score file in the base directory's "Save" folder.
#include "frontend/savegame.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/platform/vyx/inifile.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "frontend/hud.h"
#include "host/le.h"
#include "host/win32.h"
#include "level/levelobj.h"
#include "sound/music.h"

// Converts a playthrough between the live game globals, a native record and a fixed 144-byte
// image, and keeps that image in numbered slot files beside a 56-byte high-score file. Saving runs
// from SAVE_BuildRecord, which gathers the globals and sums the result, to SAVE_WriteSlot, which
// encodes and stores it. Loading runs back through SAVE_ReadSlot, where the bytes are decoded and
// checked in a local record before the caller's record or the game state changes. The high-score
// table is shared state: the slot writer stores it too, so a score has to be inserted before the
// save that should keep it.
HISCORE_TABLE gHiscoreTable = {};
SAVE_RECORD gSaveRecord = {};
uint32_t gKeptOptionWords[2] = {};
uint8_t gInitialsReservedByte = 0;
// Three characters with no terminating null, so they are copied by length and cannot be passed as
// a C string.
char gEnteredInitials[3] = {'A', 'A', 'A'};
int32_t gNextGameNumber = 4;

namespace {
constexpr uint32_t kGameFlagRecordHeld = 0x10;

// localtime_r fills the caller's own struct instead of the C library's shared one, so a later time
// call elsewhere cannot change the result.
std::tm localNow() {
  std::time_t now = std::time(nullptr);
  std::tm out{};
  localtime_r(&now, &out);
  return out;
}
// SAVE_SetTimeSource puts localNow back when given null, so SAVE_BuildRecord can call through this
// pointer without a test.
SAVE_TIME_SOURCE gTimeSource = localNow;

// An empty base directory becomes ".", which makes the folder ".\Save" under the working directory
// rather than a path starting at a backslash.
std::string baseDir() { return gBaseDir[0] ? std::string(gBaseDir) : std::string("."); }
// This is a game path with backslashes. The directory and find calls take it in this form, while
// fopen, ini_save_file and unlink get it only after host_map_path.
std::string folderName() { return baseDir() + "\\Save"; }
std::string hiscoreName() { return folderName() + "\\hiscores.dat"; }

// Makes the folder; its result is not looked at (it usually exists), the open that follows
// fails instead.
void makeFolder() { CreateDirectory(folderName().c_str(), nullptr); }

// Reads at most limit bytes of the file; false when it does not open or a read fails.
bool readUpTo(const std::string& path, size_t limit, std::string* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // The buffer is sized for the limit first and cut to the bytes actually read below. A file
  // shorter than the limit still counts as a success, so callers must check the size themselves.
  out->assign(limit, '\0');
  size_t n = std::fread(out->data(), 1, limit, f);
  // The error flag belongs to the open stream and has to be read before fclose.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  out->resize(n);
  return ok;
}

bool validSlot(int32_t slot) { return slot >= 1 && slot <= 8; }
}  // namespace

// ---------------------------------------------------------------- the record's image

void SAVE_EncodeRecord(const SAVE_RECORD& r, uint8_t out[SAVE_RECORD_BYTES]) {
  // The offsets are written out by hand, so the image does not depend on how the compiler pads the
  // struct. A field added or moved here needs the same change in SAVE_DecodeRecord, or old and new
  // images stop agreeing.
  std::memset(out, 0, SAVE_RECORD_BYTES);
  le::put16(out + 0x00, r.version);
  std::memcpy(out + 0x02, r.reserved02, 2);
  le::put16(out + 0x04, r.mission);
  std::memcpy(out + 0x06, r.reserved06, 2);
  // Signed fields go through the unsigned type of the same width, which keeps their bits: -1 is
  // stored as 0xFFFF and le::i16 reads it back as -1.
  le::put16(out + 0x08, uint16_t(r.startPoint));
  le::put16(out + 0x0a, uint16_t(r.strikeLevel));
  le::put32(out + 0x0c, r.infoDialogsShown);
  std::memcpy(out + 0x10, r.unlockFlags, 4);
  std::memcpy(out + 0x14, r.reserved14, 4);
  le::put32(out + 0x18, r.movieUnlocks);
  le::putf(out + 0x1c, r.health);
  le::putf(out + 0x20, r.rage);
  le::put16(out + 0x24, uint16_t(r.dogTagTotal));
  le::put16(out + 0x26, uint16_t(r.dossierFileCount));
  le::put16(out + 0x28, uint16_t(r.comicCoverCount));
  le::put16(out + 0x2a, r.movieUnlockCount);
  le::put32(out + 0x2c, r.comicCoverBits);
  le::put32(out + 0x30, r.dossierFileBits);
  le::put32(out + 0x34, uint32_t(r.actPart));
  le::put32(out + 0x38, uint32_t(r.totalScore));
  le::put32(out + 0x3c, uint32_t(r.gameNumber));
  out[0x40] = r.reserved40;
  out[0x41] = r.seconds;
  out[0x42] = r.minutes;
  out[0x43] = r.hours;
  out[0x44] = r.reserved44;
  out[0x45] = r.day;
  out[0x46] = r.month;
  out[0x47] = r.year;
  le::put32(out + 0x48, uint32_t(r.costume));
  std::memcpy(out + 0x4c, r.reserved4c, 32);
  for (int32_t i = 0; i < 8; ++i) le::put32(out + 0x6c + 4 * i, r.optionWords[i]);
  le::put32(out + 0x8c, r.checksum);
}

void SAVE_DecodeRecord(const uint8_t in[SAVE_RECORD_BYTES], SAVE_RECORD* r) {
  // Does no checking: any 144 bytes decode to something, and SAVE_CheckRecord decides afterwards
  // whether the values may be used.
  r->version = le::u16(in + 0x00);
  std::memcpy(r->reserved02, in + 0x02, 2);
  r->mission = le::u16(in + 0x04);
  std::memcpy(r->reserved06, in + 0x06, 2);
  r->startPoint = le::i16(in + 0x08);
  r->strikeLevel = le::i16(in + 0x0a);
  r->infoDialogsShown = le::u32(in + 0x0c);
  std::memcpy(r->unlockFlags, in + 0x10, 4);
  std::memcpy(r->reserved14, in + 0x14, 4);
  r->movieUnlocks = le::u32(in + 0x18);
  r->health = le::f32(in + 0x1c);
  r->rage = le::f32(in + 0x20);
  r->dogTagTotal = le::i16(in + 0x24);
  r->dossierFileCount = le::i16(in + 0x26);
  r->comicCoverCount = le::i16(in + 0x28);
  r->movieUnlockCount = le::u16(in + 0x2a);
  r->comicCoverBits = le::u32(in + 0x2c);
  r->dossierFileBits = le::u32(in + 0x30);
  r->actPart = le::i32(in + 0x34);
  r->totalScore = le::i32(in + 0x38);
  r->gameNumber = le::i32(in + 0x3c);
  r->reserved40 = in[0x40];
  r->seconds = in[0x41];
  r->minutes = in[0x42];
  r->hours = in[0x43];
  r->reserved44 = in[0x44];
  r->day = in[0x45];
  r->month = in[0x46];
  r->year = in[0x47];
  r->costume = le::i32(in + 0x48);
  std::memcpy(r->reserved4c, in + 0x4c, 32);
  for (int32_t i = 0; i < 8; ++i) r->optionWords[i] = le::u32(in + 0x6c + 4 * i);
  r->checksum = le::u32(in + 0x8c);
}

uint32_t SAVE_Checksum(const uint8_t image[SAVE_RECORD_BYTES]) {
  uint32_t sum = 0;
  // The last offset taken is 138, just before the checksum's own field at 140, so storing the sum
  // does not change it. Bytes count as signed and the total wraps as unsigned: a lone 0xFF adds -1
  // and gives 0xFFFFFFFF.
  for (uint32_t off = 0; off <= 138; off += 2) sum += uint32_t(int32_t(int8_t(image[off])));
  return sum;
}

uint32_t SAVE_RecordChecksum(const SAVE_RECORD& record) {
  // Sums the encoded image rather than the struct, so padding and native byte order have no part
  // in the result.
  uint8_t image[SAVE_RECORD_BYTES];
  SAVE_EncodeRecord(record, image);
  return SAVE_Checksum(image);
}

bool SAVE_InitialInFont(uint8_t c) { return c == ' ' || (c >= 33 && c <= 168); }

const char* SAVE_CheckRecord(const SAVE_RECORD& r) {
  // The version comes first because the later checks assume this layout, and the checksum comes
  // before the ranges so that a damaged file is reported as damaged rather than by whichever field
  // it happened to hit.
  if (r.version != SAVE_RECORD_VERSION) return "not version 10";
  if (r.checksum != SAVE_RecordChecksum(r)) return "its checksum does not match";
  if (r.mission < 1 || r.mission > 9) return "the mission is out of range";
  // Within these bounds the narrowing to a signed byte in SAVE_ApplyRecord loses nothing.
  if (r.startPoint < -128 || r.startPoint > 127) return "the start point is not a signed byte";
  if (r.strikeLevel < 0 || r.strikeLevel > 3) return "the strike level is out of range";
  if (r.costume < -1 || r.costume > 6) return "the costume is out of range";
  // The words are unsigned, so a negative volume shows up as a huge number and this one comparison
  // refuses it as well.
  for (int32_t i = 0; i < 3; ++i)
    if (r.optionWords[i] > 100) return "a volume is out of range";
  if (r.optionWords[3] > 1) return "the vibration switch is out of range";
  if (r.optionWords[6] > 1) return "the evade controls are out of range";
  // Tests the low three bytes of word 7, one initial each. The fourth byte and words 4 and 5 are
  // carried along without a check.
  for (int32_t i = 0; i < 3; ++i)
    if (!SAVE_InitialInFont(uint8_t(r.optionWords[7] >> (8 * i)))) return "the initials are not in the font";
  if (!std::isfinite(r.health) || !std::isfinite(r.rage)) return "health or rage is not a number";
  if (r.movieUnlockCount > 26) return "the movie count is out of range";
  // The next game number is the table's largest plus one: the largest number has no next.
  if (r.gameNumber == INT32_MAX) return "the game number is out of range";
  return nullptr;
}

// ---------------------------------------------------------------- the option words

void SAVE_GetOptionWords(uint32_t words[8]) {
  words[0] = uint32_t(gMovieVolume);
  words[1] = uint32_t(gSfxVolume);
  words[2] = uint32_t(gMusicVolume);
  words[3] = uint32_t(gVibrationOption);
  words[4] = gKeptOptionWords[0];
  words[5] = gKeptOptionWords[1];
  // Word 7 holds the first initial in its lowest byte: "ABC" with a zero reserved byte gives
  // 0x00434241. The casts through uint8_t matter because glyph codes above 127 can be negative as
  // char, and sign extension would then fill the higher bytes with ones.
  words[6] = uint32_t(gStickDirectionOption);
  words[7] = uint32_t(uint8_t(gEnteredInitials[0])) | uint32_t(uint8_t(gEnteredInitials[1])) << 8 |
             uint32_t(uint8_t(gEnteredInitials[2])) << 16 | uint32_t(gInitialsReservedByte) << 24;
}

// Must mirror SAVE_GetOptionWords word for word. It stores values as they come, so range checks
// have to happen before the call.
void SAVE_SetOptionWords(const uint32_t words[8]) {
  gMovieVolume = int32_t(words[0]);
  gSfxVolume = int32_t(words[1]);
  gMusicVolume = int32_t(words[2]);
  gVibrationOption = int32_t(words[3]);
  gKeptOptionWords[0] = words[4];
  gKeptOptionWords[1] = words[5];
  gStickDirectionOption = int32_t(words[6]);
  for (int32_t i = 0; i < 3; ++i) gEnteredInitials[i] = char(uint8_t(words[7] >> (8 * i)));
  gInitialsReservedByte = uint8_t(words[7] >> 24);
}

// ---------------------------------------------------------------- building and applying

void SAVE_SetTimeSource(SAVE_TIME_SOURCE source) { gTimeSource = source ? source : localNow; }

// The reserved fields are not set here: they keep what the caller's record held and still count in
// the checksum, so a record passed in must already be initialised.
void SAVE_BuildRecord(SAVE_RECORD* r) {
  r->version = SAVE_RECORD_VERSION;
  r->mission = uint16_t(gMission & 0xFFFF);
  r->startPoint = int16_t(int8_t(gStartPoint));
  r->totalScore = gTotalScore;
  r->strikeLevel = int16_t(gStrikeLevel);
  r->dogTagTotal = int16_t(gDogTagTotal);
  r->dossierFileCount = int16_t(gDossierFileCount);
  r->comicCoverCount = int16_t(gComicCoverCount);
  r->comicCoverBits = gComicCoverBits;
  r->dossierFileBits = gDossierFileBits;
  r->gameNumber = gGameNumber;
  r->infoDialogsShown = gInfoDialogsShown;
  r->actPart = gActPart;
  SAVE_GetOptionWords(r->optionWords);
  r->movieUnlockCount = gMovieUnlockCount;
  r->movieUnlocks = gMovieUnlocks;
  // The clock is read once, so the stamp's fields belong to the same moment.
  const std::tm t = gTimeSource();
  r->seconds = uint8_t(t.tm_sec);
  r->minutes = uint8_t(t.tm_min);
  r->hours = uint8_t(t.tm_hour);
  r->day = uint8_t(t.tm_mday);
  // tm_mon counts from 0 and tm_year from 1900: a month of 0 is stored as 1, and a year of 124 as
  // 24.
  r->month = uint8_t(t.tm_mon + 1);
  r->year = uint8_t(t.tm_year % 100);
  std::memcpy(r->unlockFlags, gUnlockFlags, 4);
  // The costume sits in bits 18 to 25 of gMission and is read as a signed byte, so 0xFF there
  // becomes -1.
  r->costume = int32_t(int8_t(uint8_t(gMission >> 18)));
  if (gPlayerLevelObject) {
    r->health = gPlayerLevelObject->health;
    r->rage = gRage;
  } else {
    r->health = SAVE_NO_PLAYER_HEALTH;
    r->rage = SAVE_NO_PLAYER_RAGE;
  }
  // Has to come after the last field is set. SAVE_WriteSlot does not sum again, so a record
  // changed after this point needs a new checksum or SAVE_ReadSlot will refuse it.
  r->checksum = SAVE_RecordChecksum(*r);
  gGameFlags |= kGameFlagRecordHeld;
}

void SAVE_ApplyProgress(const SAVE_RECORD* r) {
  gStrikeLevel = r->strikeLevel;
  gDogTagTotal = r->dogTagTotal;
  gDossierFileCount = r->dossierFileCount;
  gComicCoverCount = r->comicCoverCount;
  gTotalScore = r->totalScore;
  gComicCoverBits = r->comicCoverBits;
  gDossierFileBits = r->dossierFileBits;
  gInfoDialogsShown = r->infoDialogsShown;
  gMovieUnlockCount = r->movieUnlockCount;
  gMovieUnlocks = r->movieUnlocks;
  std::memcpy(gUnlockFlags, r->unlockFlags, 4);
}

void SAVE_ApplyRecord(const SAVE_RECORD* r) {
  // Replaces the low 16 bits and leaves the upper half, which holds the costume among other bits,
  // for the step below.
  gMission = (gMission & 0xFFFF0000u) | r->mission;
  gStartPoint = int8_t(uint8_t(r->startPoint));
  SAVE_ApplyProgress(r);
  gActPart = r->actPart;
  SAVE_SetOptionWords(r->optionWords);
  // Clears bits 18 to 25 and puts the costume there. With gMission 0x00040003 and a record of
  // mission 5 and costume -1, the first step gives 0x00040005 and this one 0x03FC0005. The cast to
  // uint8_t keeps -1 from setting bits above 25.
  gMission = (gMission & ~(0xFFu << 18)) | (uint32_t(uint8_t(r->costume)) << 18);
  if (gPlayerLevelObject) {
    gPlayerLevelObject->health = r->health;
    gRage = r->rage;
  }
}

// ---------------------------------------------------------------- the files

std::string SAVE_SlotName(int32_t slotNumber) {
  char name[300];
  // The number is padded to two digits, and SAVE_AnySaveExists and the clean-up in
  // SAVE_LoadHiscores search for the same name pattern, so the three have to change together.
  std::snprintf(name, sizeof name, "%s\\%s%02i.%s", folderName().c_str(), "Ravvik", int(slotNumber), "SAV");
  return name;
}
std::string SAVE_FolderPath() { return host_map_path(folderName().c_str()); }
std::string SAVE_SlotPath(int32_t slotNumber) { return host_map_path(SAVE_SlotName(slotNumber).c_str()); }
std::string SAVE_HiscorePath() { return host_map_path(hiscoreName().c_str()); }

void SAVE_EncodeHiscores(const HISCORE_TABLE& t, uint8_t out[HISCORE_FILE_BYTES]) {
  for (int32_t i = 0; i < 5; ++i) le::put32(out + 4 * i, t.score[i]);
  // Scores fill bytes 0 to 19, the initials 20 to 34 and the pad byte 35, which brings the game
  // numbers to a multiple of four at 36 and the end to 56.
  for (int32_t i = 0; i < 5; ++i) std::memcpy(out + 0x14 + 3 * i, t.initials[i], 3);
  out[0x23] = t.pad;
  for (int32_t i = 0; i < 5; ++i) le::put32(out + 0x24 + 4 * i, uint32_t(t.gameNumber[i]));
}

bool SAVE_DecodeHiscores(const uint8_t in[HISCORE_FILE_BYTES], HISCORE_TABLE* t) {
  // Decodes into a local table, so a game number refused in the last loop leaves the caller's
  // table as it was.
  HISCORE_TABLE read{};
  for (int32_t i = 0; i < 5; ++i) read.score[i] = le::u32(in + 4 * i);
  for (int32_t i = 0; i < 5; ++i) {
    const uint8_t* s = in + 0x14 + 3 * i;
    // One character outside the font replaces the whole entry's initials. Zero bytes are outside
    // it too, so an unused entry written with empty initials reads back as "AAA".
    const bool printable = SAVE_InitialInFont(s[0]) && SAVE_InitialInFont(s[1]) && SAVE_InitialInFont(s[2]);
    std::memcpy(read.initials[i], printable ? reinterpret_cast<const char*>(s) : "AAA", 3);
  }
  read.pad = in[0x23];
  for (int32_t i = 0; i < 5; ++i) {
    read.gameNumber[i] = le::i32(in + 0x24 + 4 * i);
    if (read.gameNumber[i] == INT32_MAX) return false;
  }
  *t = read;
  return true;
}

int32_t SAVE_WriteSlot(int32_t, int32_t, const SAVE_RECORD* record, int32_t slotNumber) {
  makeFolder();
  uint8_t scores[HISCORE_FILE_BYTES];
  // The scores are written before the record and slot number are looked at, so a call with a null
  // record still stores them. A failure here is logged and does not affect the return value.
  SAVE_EncodeHiscores(gHiscoreTable, scores);
  if (!ini_save_file(SAVE_HiscorePath(), std::string(reinterpret_cast<const char*>(scores), sizeof scores)))
    plat_debug_printf("SAVE_WriteSlot: the high scores were not written\n");
  if (!record || !validSlot(slotNumber)) return 1;
  uint8_t image[SAVE_RECORD_BYTES];
  SAVE_EncodeRecord(*record, image);
  if (!ini_save_file(SAVE_SlotPath(slotNumber), std::string(reinterpret_cast<const char*>(image), sizeof image))) {
    plat_debug_printf("SAVE_WriteSlot: slot %d was not written\n", int(slotNumber));
    return 1;
  }
  return 0;
}

const char* SAVE_ParseSlot(const uint8_t* data, size_t size, SAVE_RECORD* record) {
  if (size != SAVE_RECORD_BYTES) return "it is not one whole record";
  // A local record takes the decoded values, and the caller's is assigned once the checks have
  // passed.
  SAVE_RECORD read;
  SAVE_DecodeRecord(data, &read);
  if (const char* why = SAVE_CheckRecord(read)) return why;
  *record = read;
  return nullptr;
}

// Success is 1 here but 0 in SAVE_WriteSlot, so the two results cannot be tested the same way.
int32_t SAVE_ReadSlot(int32_t, int32_t, SAVE_RECORD* record, int32_t slotNumber, int32_t apply) {
  makeFolder();
  if (!record || !validSlot(slotNumber)) return 0;
  std::string bytes;
  // Asks for one byte more than a record: an overlong file then yields 145 bytes and fails the
  // size test instead of passing as its first 144.
  if (!readUpTo(SAVE_SlotPath(slotNumber), SAVE_RECORD_BYTES + 1, &bytes)) return 0;
  if (const char* why = SAVE_ParseSlot(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), record)) {
    plat_debug_printf("SAVE_ReadSlot: slot %d is not taken: %s\n", int(slotNumber), why);
    return 0;
  }
  if (apply) SAVE_ApplyRecord(record);
  return 1;
}

bool SAVE_AnySaveExists() {
  makeFolder();
  const std::string pattern = folderName() + "\\Ravvik*.SAV";
  WIN32_FIND_DATA data;
  HostFind* find = FindFirstFile(pattern.c_str(), &data);
  // One match is enough. The find handle is closed at once, and the file is neither opened nor
  // checked, so true does not promise a slot that loads.
  if (!find) return false;
  FindClose(find);
  return true;
}

const char* SAVE_ParseHiscores(const uint8_t* data, size_t size, HISCORE_TABLE* table) {
  if (size != HISCORE_FILE_BYTES) return "it is not 56 bytes";
  if (!SAVE_DecodeHiscores(data, table)) return "it holds game number 2147483647";
  return nullptr;
}

void SAVE_ReadHiscores(int32_t, int32_t) {
  makeFolder();
  std::string bytes;
  // The extra byte exposes a file longer than 56 bytes, as in SAVE_ReadSlot. A file that cannot be
  // opened or read leaves the table alone without a log line.
  if (!readUpTo(SAVE_HiscorePath(), HISCORE_FILE_BYTES + 1, &bytes)) return;
  if (const char* why = SAVE_ParseHiscores(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &gHiscoreTable))
    plat_debug_printf("SAVE_ReadHiscores: hiscores.dat is not taken: %s\n", why);
}

int32_t SAVE_LoadHiscores() {
  makeFolder();
  // A write that broke off (power lost between the write and the rename) leaves its temporary
  // file; the old file beside it is whole.
  for (const char* pattern : {"\\Ravvik*.SAV.tmp", "\\hiscores.dat.tmp"}) {
    const std::string search = folderName() + pattern;
    WIN32_FIND_DATA data;
    HostFind* find = FindFirstFile(search.c_str(), &data);
    if (!find) continue;
    // FindFirstFile has already filled in the first match, so the body runs before the next one is
    // asked for.
    do {
      // The find data holds a bare file name, so the folder is put in front and the path mapped
      // before unlink can use it.
      const std::string stale = host_map_path((folderName() + "\\" + data.cFileName).c_str());
      ::unlink(stale.c_str());
    } while (FindNextFile(find, &data));
    FindClose(find);
  }
  SAVE_ReadHiscores(0, 0);
  return 1;
}

int32_t SAVE_GetUnitStatus(int32_t, int32_t) { return 0; }
int32_t SAVE_FormatUnit(int32_t, int32_t) { return 0; }

// ---------------------------------------------------------------- the high-score table

void SAVEGAME_InsertHiscore(uint32_t score) {
  HISCORE_TABLE& t = gHiscoreTable;
  const int32_t key = gGameNumber;
  int32_t p = 0;
  // Counts the scores at least as high as the new one. As the table is sorted best first, that
  // count is also the row where the new score belongs, below its equals.
  for (int32_t i = 0; i < 5; ++i)
    if (t.score[i] >= score) ++p;
  // k is the row to be given up: this playthrough's own entry if it has one, otherwise the last
  // row.
  int32_t k = 4;
  for (int32_t i = 0; i < 5; ++i)
    if (t.gameNumber[i] == key) {
      k = i;
      break;
    }
  // With p at 5 the score is below the whole table or level with its end. With k above p in rank,
  // the playthrough's existing entry is already as good or better, so it stays.
  if (p == 5 || k < p) return;
  // Runs upwards from row k so that each row is copied before it is overwritten. For scores 900,
  // 700, 500, 300, 100 and a new 600 from the playthrough in row 3, p is 2: the 500 moves to row
  // 3, replacing the 300, and 600 goes into row 2.
  for (int32_t i = k; i > p; --i) {
    t.score[i] = t.score[i - 1];
    std::memcpy(t.initials[i], t.initials[i - 1], 3);
    t.gameNumber[i] = t.gameNumber[i - 1];
  }
  t.score[p] = score;
  std::memcpy(t.initials[p], gEnteredInitials, 3);
  t.gameNumber[p] = key;
}

int32_t FE_PLAYERPOINTS_MaxGameNumber() {
  int32_t best = 0;
  for (int32_t n : gHiscoreTable.gameNumber)
    if (n > best) best = n;
  // Results below 5 are raised to 4, so an empty table and one whose largest number is 3 both give
  // 4, while a largest number of 7 gives 7.
  return best < 5 ? 4 : best;
}
