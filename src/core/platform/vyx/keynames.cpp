// Names of the keyboard's keys by DirectInput scan code, one table per text language
// (0 English, 1 French, 2 Spanish, 3 German, 4 Italian), in the Windows-1252 code page.
#include <cstdint>
#include <cstdio>

#include "core/gamestate.h"
#include "core/platform/vyx/settings.h"

namespace {

// Turns a scan code and a language number into the text that names the key. Short lists of code
// and text pairs are spread once, at the first lookup, over a grid of 5 languages by 256 codes;
// the English list is the base and the other four hold only what differs from it. Both lookup
// functions end in that grid after forcing their arguments into range, so a caller gets a non-null
// string for any input and must not free it.
struct Name {
  uint8_t code;
  const char* text;
};

// The order of the entries does not matter, since each carries its code. A name missing here is
// missing in the other languages too unless their own list has it: 0x54 shows as ".54." in all
// five. Code 0x00 must keep an entry that suits bad input, because scan codes out of range end up
// there.
const Name kEnglish[] = {
    {0x00, "NULL"},      {0x01, "ESC"},        {0x02, "1"},          {0x03, "2"},         {0x04, "3"},
    {0x05, "4"},         {0x06, "5"},          {0x07, "6"},          {0x08, "7"},         {0x09, "8"},
    {0x0A, "9"},         {0x0B, "0"},          {0x0C, "MINUS"},      {0x0D, "EQUAL"},     {0x0E, "BACK"},
    {0x0F, "TAB"},       {0x10, "Q"},          {0x11, "W"},          {0x12, "E"},         {0x13, "R"},
    {0x14, "T"},         {0x15, "Y"},          {0x16, "U"},          {0x17, "I"},         {0x18, "O"},
    {0x19, "P"},         {0x1A, "LBRACE"},     {0x1B, "RBRACE"},     {0x1C, "ENTER"},     {0x1D, "LCTRL"},
    {0x1E, "A"},         {0x1F, "S"},          {0x20, "D"},          {0x21, "F"},         {0x22, "G"},
    {0x23, "H"},         {0x24, "J"},          {0x25, "K"},          {0x26, "L"},         {0x27, "SEMICOLON"},
    {0x28, "APSTRPHE"},  {0x29, "TILDE"},      {0x2A, "LSHIFT"},     {0x2B, "BACKSLASH"}, {0x2C, "Z"},
    {0x2D, "X"},         {0x2E, "C"},          {0x2F, "V"},          {0x30, "B"},         {0x31, "N"},
    {0x32, "M"},         {0x33, "COMMA"},      {0x34, "PERIOD"},     {0x35, "SLASH"},     {0x36, "RSHIFT"},
    {0x37, "STAR"},      {0x38, "LALT"},       {0x39, "SPACE"},      {0x3A, "CAPSLOCK"},  {0x3B, "F1"},
    {0x3C, "F2"},        {0x3D, "F3"},         {0x3E, "F4"},         {0x3F, "F5"},        {0x40, "F6"},
    {0x41, "F7"},        {0x42, "F8"},         {0x43, "F9"},         {0x44, "F10"},       {0x45, "NUMLOCK"},
    {0x46, "SCROLL"},    {0x47, "NUM 7"},      {0x48, "NUM 8"},      {0x49, "NUM 9"},     {0x4A, "NUM MINUS"},
    {0x4B, "NUM 4"},     {0x4C, "NUM 5"},      {0x4D, "NUM 6"},      {0x4E, "NUM PLUS"},  {0x4F, "NUM 1"},
    {0x50, "NUM 2"},     {0x51, "NUM 3"},      {0x52, "NUM 0"},      {0x53, "NUM DEC"},   {0x56, "OEM_102"},
    {0x57, "F11"},       {0x58, "F12"},        {0x64, "F13"},        {0x65, "F14"},       {0x66, "F15"},
    {0x70, "KANA"},      {0x73, "ABNT_C1"},    {0x79, "CONVERT"},    {0x7B, "NOCONVERT"}, {0x7D, "YEN"},
    {0x7E, "ABNT_C2"},   {0x8D, "NUM EQ"},     {0x90, "PREVTRK"},    {0x91, "AT"},        {0x92, "COLON"},
    {0x93, "UNDERLINE"}, {0x94, "KANJI"},      {0x95, "STOP"},       {0x96, "AX"},        {0x97, "UNLABELED"},
    {0x99, "NEXTTRK"},   {0x9C, "NUM ENTER"},  {0x9D, "RCTRL"},      {0xA0, "MUTE"},      {0xA1, "CALC"},
    {0xA2, "PLAYPAUSE"}, {0xA4, "MEDIASTOP"},  {0xAE, "VOLDOWN"},    {0xB0, "VOLUMEUP"},  {0xB2, "WEBHOME"},
    {0xB3, "NUM COMMA"}, {0xB5, "NUM SLASH"},  {0xB7, "SYSRQ"},      {0xB8, "RALT"},      {0xC5, "PAUSE"},
    {0xC7, "HOME"},      {0xC8, "UP"},         {0xC9, "PGUP"},       {0xCB, "LEFT"},      {0xCD, "RIGHT"},
    {0xCF, "END"},       {0xD0, "DOWN"},       {0xD1, "PGDOWN"},     {0xD2, "INS"},       {0xD3, "DEL"},
    {0xDB, "LWIN"},      {0xDC, "RWIN"},       {0xDD, "APPS"},       {0xDE, "POWER"},     {0xDF, "SLEEP"},
    {0xE3, "WAKE"},      {0xE5, "WEBSEARCH"},  {0xE6, "WEBFAV"},     {0xE7, "WEBREF"},    {0xE8, "WEBSTOP"},
    {0xE9, "WEBFWD"},    {0xEA, "WEBBACK"},    {0xEB, "MYCOMPUTER"}, {0xEC, "MAIL"},      {0xED, "MEDIASLCT"},
};

// French keyboard (letters where the keys sit) and French names.
const Name kFrench[] = {
    {0x01, "ECHAP"},   {0x10, "A"},       {0x11, "Z"},         {0x1C, "ENTREE"},     {0x1D, "CTRL G"},
    {0x1E, "Q"},       {0x27, "M"},       {0x2A, "MAJG"},      {0x2C, "W"},          {0x32, ","},
    {0x36, "MAJD"},    {0x39, "ESPACE"},  {0x47, "7 NUM"},     {0x48, "8 NUM"},      {0x49, "9 NUM"},
    {0x4B, "4 NUM"},   {0x4C, "5 NUM"},   {0x4D, "6 NUM"},     {0x4F, "1 NUM"},      {0x50, "2 NUM"},
    {0x51, "3 NUM"},   {0x52, "0 NUM"},   {0x9C, "ENTR NUM"},  {0x9D, "CTRL D"},     {0xB7, "IMPR"},
    {0xC8, "HAUT"},    {0xCB, "GAUCHE"},  {0xCD, "DROITE"},    {0xD0, "BAS"},
};

// Codes left out keep the English text, so 0x4E is "NUM PLUS" here as well. The byte \xDA is the
// accented capital U of the code page. A hex escape runs on for as long as hex digits follow; the
// S ends it here, but a letter from A to F right after it would be taken into the number, and the
// literal would have to be split.
const Name kSpanish[] = {
    {0x1C, "INTRO"},          {0x2A, "MAY\xDAS IZQ"},   {0x36, "MAY\xDAS DCHA"}, {0x39, "ESPACIO"},
    {0x47, "7 (NUM)"},        {0x48, "8 (NUM)"},        {0x49, "9 (NUM)"},       {0x4B, "4 (NUM)"},
    {0x4C, "5 (NUM)"},        {0x4D, "6 (NUM)"},        {0x4F, "1 (NUM)"},       {0x50, "2 (NUM)"},
    {0x51, "3 (NUM)"},        {0x52, "0 (NUM)"},        {0x9C, "INTRO (NUM)"},   {0xC8, "CURSOR ARRIBA"},
    {0xCB, "CURSOR IZQUIERDA"}, {0xCD, "CURSOR DERECHA"}, {0xD0, "CURSOR ABAJO"},
};

// German keyboard: Z and Y change places.
const Name kGerman[] = {
    {0x15, "Z"},      {0x2C, "Y"},      {0x1C, "EINGABE"}, {0x2A, "UMSCHALT. L"}, {0x36, "UMSCHALT. R"},
    {0x39, "LEER"},   {0x47, "ZB 7"},   {0x48, "ZB 8"},    {0x49, "ZB 9"},        {0x4B, "ZB 4"},
    {0x4C, "ZB 5"},   {0x4D, "ZB 6"},   {0x4F, "ZB 1"},    {0x50, "ZB 2"},        {0x51, "ZB 3"},
    {0x52, "ZB 0"},   {0x9C, "ZB ENTER"}, {0xC8, "OBEN"},  {0xCB, "LINKS"},       {0xCD, "RECHTS"},
    {0xD0, "UNTEN"},
};

// No letter keys are listed, so they keep the English layout. \xD9 is the capital U with a grave
// accent.
const Name kItalian[] = {
    {0x1C, "INVIO"},     {0x2A, "MAIUSC SX"}, {0x36, "MAIUSC DX"}, {0x39, "SPAZIO"},
    {0x47, "7 NUMPAD"},  {0x48, "8 NUMPAD"},  {0x49, "9 NUMPAD"},  {0x4B, "4 NUMPAD"},
    {0x4C, "5 NUMPAD"},  {0x4D, "6 NUMPAD"},  {0x4F, "1 NUMPAD"},  {0x50, "2 NUMPAD"},
    {0x51, "3 NUMPAD"},  {0x52, "0 NUMPAD"},  {0x9C, "INVIO NUMPAD"}, {0xC8, "SU"},
    {0xCB, "SINISTRA"},  {0xCD, "DESTRA"},    {0xD0, "GI\xD9"},
};

// The entries of names point either at string literals or into unnamed of the same object. A copy
// of a Tables would therefore still point into the buffer of the first one, which is why the
// single instance is handed out by reference.
struct Tables {
  // Five bytes hold a dot, two hex digits, a dot and the closing NUL.
  char unnamed[256][5];  // ".54." for the codes without a name
  const char* names[5][256];

  // The order of the steps matters: the hex texts fill every English slot, the English names
  // replace those they cover, the finished row is copied to the other languages, and only then do
  // their own lists go on top. Copying before the English names were in would leave hex texts
  // where a language has no entry of its own.
  Tables() {
    for (int code = 0; code < 256; ++code) {
      // These three codes get no closing dot: 0x7A gives ".7A" where 0x54 gives ".54.". None of
      // them has a name in the lists, so this form is what a caller sees.
      bool open = code == 0x60 || code == 0x68 || code == 0x7A;
      std::snprintf(unnamed[code], sizeof unnamed[code], open ? ".%02X" : ".%02X.", code);
      names[0][code] = unnamed[code];
    }
    for (const Name& n : kEnglish) names[0][n.code] = n.text;
    for (int lang = 1; lang < 5; ++lang)
      for (int code = 0; code < 256; ++code) names[lang][code] = names[0][code];
    // Row 1 starts with "Q" at 0x10 from English, and the French list turns it into "A". The row
    // numbers must match the language numbers that callers pass.
    apply(1, kFrench, sizeof kFrench / sizeof kFrench[0]);
    apply(2, kSpanish, sizeof kSpanish / sizeof kSpanish[0]);
    apply(3, kGerman, sizeof kGerman / sizeof kGerman[0]);
    apply(4, kItalian, sizeof kItalian / sizeof kItalian[0]);
  }
  // Overwrites only the listed codes; if a list names a code twice, the later entry wins. The code
  // is a uint8_t, so it cannot index past the 256 slots.
  void apply(int lang, const Name* list, size_t count) {
    for (size_t i = 0; i < count; ++i) names[lang][list[i].code] = list[i].text;
  }
};

// The grid is built on the first call, and the language makes that first construction safe when
// threads race for it.
const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

const char* pc_get_key_name_in(int32_t language, int32_t scanCode) {
  // An unknown language falls back to English, so 7 reads row 0.
  if (language < 0 || language > 4) language = 0;
  // Scan code 300 or -1 becomes 0 and gives "NULL".
  if (scanCode < 0 || scanCode > 255) scanCode = 0;
  return tables().names[language][scanCode];
}

// The language is read on each call, so a change of gTextLanguage shows at the next lookup without
// rebuilding anything.
const char* pc_get_key_name(int32_t scanCode) { return pc_get_key_name_in(gTextLanguage, scanCode); }
