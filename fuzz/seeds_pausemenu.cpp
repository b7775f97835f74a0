// Writes the seeds of fuzz_pausemenu: a pause opened and closed, a walk through every menu, the
// sound page stepped to its ends, quitting while it closes, the game over's answers, and the
// hint box between pauses.
#include <string>
#include <vector>

#include "pauseinput.h"
#include "support/seeds.h"

using namespace toollib;

namespace {
// Each mask is a single bit of its own, so a button can share a word with others or with an open
// request, as kStart does below.
constexpr uint32_t kDown = 0x400, kUp = 0x200, kLeft = 0x800, kRight = 0x1000, kAccept = 0x4000000,
                   kBack = 0x8000000, kStart = 0x8000, kKick = 0x4;
// A press: one frame held, one released; waits: idle frames.
void press(std::vector<uint32_t>& w, uint32_t b) {
  w.push_back(b);
  // The empty frame keeps repeated presses apart: two of kDown give 0x400, 0, 0x400, 0 rather than
  // one long hold.
  w.push_back(0);
}
// n must not be negative, as the cast would turn it into a huge count.
void wait(std::vector<uint32_t>& w, int n) { w.insert(w.end(), size_t(n), 0u); }
}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  std::vector<uint32_t> open{PAUSE_INPUT_OPEN_PAUSE};
  wait(open, 20);
  press(open, kAccept);
  wait(open, 30);

  std::vector<uint32_t> walk{PAUSE_INPUT_OPEN_PAUSE | PAUSE_INPUT_CHEATS};
  wait(walk, 20);
  // Each pass opens a row, moves down and accepts inside it, then backs out twice before stepping
  // to the next row. That is 15 words a pass, so with the 21 before the loop the script has 111.
  for (int row = 0; row < 6; ++row) {
    press(walk, kAccept);
    wait(walk, 3);
    press(walk, kDown);
    press(walk, kAccept);
    press(walk, kBack);
    press(walk, kBack);
    press(walk, kDown);
  }

  std::vector<uint32_t> sound{PAUSE_INPUT_OPEN_PAUSE};
  wait(sound, 20);
  press(sound, kDown);
  press(sound, kDown);
  press(sound, kAccept);
  // Unlike press, this holds the button for 30 frames with no release between them; the next press
  // ends the hold by replacing the word.
  sound.insert(sound.end(), 30, kRight);
  press(sound, kDown);
  sound.insert(sound.end(), 30, kLeft);
  press(sound, kDown);
  press(sound, kRight);
  press(sound, kBack);
  press(sound, kAccept);
  press(sound, kLeft);
  press(sound, kStart);

  std::vector<uint32_t> quit{PAUSE_INPUT_OPEN_PAUSE};
  wait(quit, 20);
  press(quit, kUp);
  press(quit, kAccept);
  press(quit, kDown);
  press(quit, kAccept);
  press(quit, kUp);
  press(quit, kAccept);
  wait(quit, 30);

  std::vector<uint32_t> over{PAUSE_INPUT_OPEN_GAME_OVER};
  wait(over, 3);
  press(over, kLeft);
  press(over, kRight);
  press(over, kAccept);
  // Open requests are ordinary words of the script, so a screen can be asked for again midway.
  over.push_back(PAUSE_INPUT_OPEN_GAME_OVER);
  press(over, kKick);
  over.push_back(PAUSE_INPUT_OPEN_HINT);
  wait(over, 20);
  press(over, kAccept);
  wait(over, 20);
  // The request and the start button fall in the same frame, and the next start comes after 5 idle
  // frames, not the 20 that the other scripts leave after opening a pause.
  over.push_back(PAUSE_INPUT_OPEN_PAUSE | kStart);
  wait(over, 5);
  press(over, kStart);

  bool ok = true;
  // Using &= rather than && lets the remaining seeds be written after one fails; the exit code is
  // then 1, while 2 means there was no folder.
  ok &= fuzz_seeds::write(dir, "open_close", writePauseInput(open));
  ok &= fuzz_seeds::write(dir, "every_menu", writePauseInput(walk));
  ok &= fuzz_seeds::write(dir, "sound_ends", writePauseInput(sound));
  ok &= fuzz_seeds::write(dir, "quit_closing", writePauseInput(quit));
  ok &= fuzz_seeds::write(dir, "game_over_hint", writePauseInput(over));
  return ok ? 0 : 1;
}
