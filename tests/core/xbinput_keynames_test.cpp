// Keys pressed on the keyboard reach the key names the control screens show: SDL scancode to
// the key code the bindings use, and that code's name in each text language.
#include <gtest/gtest.h>

#include "core/platform/vyx/settings.h"
#include "host/dinput8.h"

namespace {
// Physical key (SDL scancode) -> key code -> names in English, French, Spanish, German, Italian.
TEST(KeyNames, PhysicalKeysToLocalisedNames) {
  struct Case {
    int sdl;
    int code;
    const char* name[5];
  } cases[] = {
      {26, 0x11, {"W", "Z", "W", "W", "W"}},
      {4, 0x1E, {"A", "Q", "A", "A", "A"}},
      {22, 0x1F, {"S", "S", "S", "S", "S"}},
      {7, 0x20, {"D", "D", "D", "D", "D"}},
      {225, 0x2A, {"LSHIFT", "MAJG", "MAY\xDAS IZQ", "UMSCHALT. L", "MAIUSC SX"}},
      {44, 0x39, {"SPACE", "ESPACE", "ESPACIO", "LEER", "SPAZIO"}},
      {95, 0x47, {"NUM 7", "7 NUM", "7 (NUM)", "ZB 7", "7 NUMPAD"}},
      {96, 0x48, {"NUM 8", "8 NUM", "8 (NUM)", "ZB 8", "8 NUMPAD"}},
      {92, 0x4B, {"NUM 4", "4 NUM", "4 (NUM)", "ZB 4", "4 NUMPAD"}},
      {93, 0x4C, {"NUM 5", "5 NUM", "5 (NUM)", "ZB 5", "5 NUMPAD"}},
      {94, 0x4D, {"NUM 6", "6 NUM", "6 (NUM)", "ZB 6", "6 NUMPAD"}},
      {98, 0x52, {"NUM 0", "0 NUM", "0 (NUM)", "ZB 0", "0 NUMPAD"}},
      {88, 0x9C, {"NUM ENTER", "ENTR NUM", "INTRO (NUM)", "ZB ENTER", "INVIO NUMPAD"}},
      {82, 0xC8, {"UP", "HAUT", "CURSOR ARRIBA", "OBEN", "SU"}},
      {80, 0xCB, {"LEFT", "GAUCHE", "CURSOR IZQUIERDA", "LINKS", "SINISTRA"}},
      {79, 0xCD, {"RIGHT", "DROITE", "CURSOR DERECHA", "RECHTS", "DESTRA"}},
      {81, 0xD0, {"DOWN", "BAS", "CURSOR ABAJO", "UNTEN", "GI\xD9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name[0]);
    ASSERT_EQ(dinput_key_from_scancode(c.sdl), c.code);
    for (int language = 0; language < 5; ++language)
      EXPECT_STREQ(pc_get_key_name_in(language, dinput_key_from_scancode(c.sdl)), c.name[language]) << language;
  }
  // The French and German layouts move letters: the keys at the positions of Q, Z, M and Y.
  struct Moved {
    int sdl;
    int language;
    const char* name;
  } moved[] = {{20, 1, "A"}, {29, 1, "W"}, {16, 1, ","}, {28, 3, "Z"}, {29, 3, "Y"}, {70, 0, "SYSRQ"}, {70, 1, "IMPR"}};
  for (const Moved& m : moved) EXPECT_STREQ(pc_get_key_name_in(m.language, dinput_key_from_scancode(m.sdl)), m.name);
}
}  // namespace
