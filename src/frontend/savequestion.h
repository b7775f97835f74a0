#pragma once
// The yes/no question of the save point and the title screen: the choice in the low two bits
// of its flags, its text scale and its bright and dim colours (red in the low byte).
#include <cstdint>

struct CAMERA;

struct SAVEGAME_QUESTION {
  uint32_t flags;  // bits 0-1 the choice: 0 No, nonzero Yes
  float scaleX, scaleY;
  uint32_t bright;
  uint32_t dim;
};

// Opens the question with the scale, the colours and the first choice (0 No, 1 Yes).
void SAVEGAME_QUESTION_Open(SAVEGAME_QUESTION* question, float scale, uint32_t bright, uint32_t dim, int32_t choice);
// 1 for Yes, 0 for No.
int32_t SAVEGAME_QUESTION_Choice(const SAVEGAME_QUESTION* question);
// One frame of the question: left or right (0x800, 0x1000) newly pressed toggles the choice with
// the cursor sound; accept (0x4000000 or 0x8000) newly pressed answers it with the select sound,
// played at most once in 250 ms. True when answered this frame.
bool SAVEGAME_QUESTION_Update(SAVEGAME_QUESTION* question);
// The words Yes and No at y, "Yes" ending left of x and "No" starting right of it, separated by
// "/": the chosen word bright, the other dim.
void SAVEGAME_QUESTION_Draw(const SAVEGAME_QUESTION* question, float x, float y, const CAMERA* camera);
