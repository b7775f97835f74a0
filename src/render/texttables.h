#pragma once
// The compiled text tables: for each language a list of UI texts and dialogue lines by id, and
// the corrections of known wrong phrases in the compiled mission texts. Each language keeps its
// own source file under texts/ so that its wording is corrected in one place.
#include <cstddef>
#include <cstdint>

#include "render/textids.h"

struct TEXT_ENTRY {
  int32_t id;
  const char* text;
};
struct TEXT_FIX {
  const char* wrong;    // a phrase that marks the mistaken text
  const char* correct;  // the whole text that replaces it
};
struct TEXT_LANGUAGE_CONTENT {
  const TEXT_ENTRY* ui;
  size_t uiCount;
  const TEXT_ENTRY* dialogue;
  size_t dialogueCount;
  const TEXT_FIX* fixes;
  size_t fixCount;
};

// Language order: 0 English, 1 French, 2 Spanish, 3 German, 4 Italian.
extern const TEXT_LANGUAGE_CONTENT kTextEnglish, kTextFrench, kTextSpanish, kTextGerman, kTextItalian;

