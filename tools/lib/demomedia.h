#pragma once
// The demo set's movies and music: short generated clips written with FFmpeg's own encoders (FFV1
// pictures, FLAC sound) under the names the game asks for, "movies\NAME.bik" and
// "music\NAME.bik". Each picture is a flat field of the movie's colour crossed by a white bar
// that moves with the picture number, over a grey strip whose shade is the picture number, so a
// screenshot tells the movie and the picture apart. The same call writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/mediawrite.h"

namespace toollib {

struct DemoMovie {
  int32_t id;        // the movie id the start-up plays it by
  std::string name;  // its file stem under "movies"
  uint32_t width, height, frames;
  uint8_t field[3];  // blue, green, red of the field
  double tone;       // Hz of its sound track
};
// The start-up movies with a file, in the order the start-up plays them (the player's own logo,
// id 32, has none).
const std::vector<DemoMovie>& demoMovies();
constexpr uint32_t kDemoMovieFps = 30;
// The front end's idle attract movie, 24 ("ATTRACT").
const DemoMovie& demoAttractMovie();

// The bytes blue, green, red of picture i of the movie at (x, y) of the movie's own picture.
void demoMoviePixel(const DemoMovie& movie, uint32_t i, uint32_t x, uint32_t y, uint8_t bgr[3]);
media_writer::Spec demoMovieSpec(const DemoMovie& movie);

// The front end's music track: its index in the track table and a tone of a few seconds.
constexpr int32_t kDemoMusicTrack = 40;
std::string demoMusicName();
media_writer::Spec demoMusicSpec();

// Writes "movies/NAME.bik" for every movie (the attract movie too) and "music/NAME.bik" for the front end's track into
// outDir, each beside its final name and renamed over it. False with the reason in error.
bool writeDemoMedia(const std::string& outDir, std::string* error = nullptr);

}  // namespace toollib
