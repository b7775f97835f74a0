/*
 * Generates the demo's movie and music files from small descriptions. Each movie entry becomes a
 * media_writer spec whose picture callback computes pixels on demand, with a tone as long as the
 * pictures; the music is a tone alone. writeDemoMedia sends every spec through writeMedia, which
 * makes the folder, writes a temporary file and renames it into place. The first failure ends the
 * run, and files already renamed stay.
 */
#include "demomedia.h"

#include <filesystem>
#include <system_error>

#include "sound/music.h"

namespace toollib {

namespace {

DemoMovie movie(int32_t id, uint32_t height, uint32_t frames, uint8_t b, uint8_t g, uint8_t r, double tone) {
  const char* name = movieName(id);
  // An id without a name gives an empty file stem instead of building a string from null.
  return {id, name ? name : "", 640, height, frames, {b, g, r}, tone};
}

bool writeMedia(const std::filesystem::path& target, const media_writer::Spec& spec, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) {
    if (error) *error = "cannot make " + target.parent_path().string() + ": " + ec.message();
    return false;
  }
  // The temporary file sits in the target's own folder, so the rename stays on one file system and
  // a failed write leaves an existing target untouched.
  const fs::path temp = target.string() + ".tmp";
  std::string why;
  if (!media_writer::write(temp.string(), spec, &why)) {
    fs::remove(temp, ec);
    if (error) *error = target.string() + ": " + why;
    return false;
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    if (error) *error = "cannot rename " + temp.string() + " over " + target.string();
    return false;
  }
  return true;
}

}  // namespace

const std::vector<DemoMovie>& demoMovies() {
  // The logos are full-frame pictures; the opening cut-scene is letterboxed.
  static const std::vector<DemoMovie> movies = {
      movie(4, 480, 45, 160, 60, 20, 330.0),   // blue
      movie(0, 480, 45, 30, 140, 40, 392.0),   // green
      movie(28, 480, 45, 20, 60, 170, 440.0),  // red
      movie(-1, 480, 45, 150, 40, 140, 494.0), // purple
      movie(5, 352, 60, 40, 120, 150, 523.0),  // ochre
  };
  return movies;
}

const DemoMovie& demoAttractMovie() {
  // A teal clip of a second and a half.
  static const DemoMovie attract = movie(24, 480, 45, 150, 140, 30, 587.0);
  return attract;
}

void demoMoviePixel(const DemoMovie& m, uint32_t i, uint32_t x, uint32_t y, uint8_t bgr[3]) {
  // The bar moves 8 pixels a picture. In the longest clip, picture 59 puts it at 512 to 575, still
  // inside the 640-pixel width.
  const uint32_t barX = 40 + i * 8;
  if (y >= m.height / 2 - 40 && y < m.height / 2 + 40 && x >= barX && x < barX + 64) {
    bgr[0] = bgr[1] = bgr[2] = 240;
  } else if (y >= m.height - 48 && y < m.height - 16 && x >= 32 && x < 608) {
    // The shade tells pictures apart up to number 63 (252); at 64 the byte would wrap to 0.
    // Picture 59 gives 236.
    bgr[0] = bgr[1] = bgr[2] = uint8_t(i * 4);
  } else {
    bgr[0] = m.field[0], bgr[1] = m.field[1], bgr[2] = m.field[2];
  }
}

media_writer::Spec demoMovieSpec(const DemoMovie& m) {
  media_writer::Spec s;
  s.width = m.width;
  s.height = m.height;
  s.frames = m.frames;
  s.fps = kDemoMovieFps;
  // The movie is captured by value, so the callback stays valid after m is gone.
  s.picture = [m](uint32_t i, uint32_t x, uint32_t y, uint8_t bgr[3]) { demoMoviePixel(m, i, x, y, bgr); };
  s.tones = {{m.tone, 0.3}};
  // The cast avoids integer division: 45 pictures last 1.5 s, not 1.
  s.seconds = double(m.frames) / kDemoMovieFps;
  s.rate = 22050;
  return s;
}

std::string demoMusicName() { return gMusicTracks[kDemoMusicTrack].name; }

media_writer::Spec demoMusicSpec() {
  // A low tone of four seconds; the front end plays it looped.
  media_writer::Spec s;
  s.tones = {{220.0, 0.2}};
  // Four seconds at 220 Hz hold 880 whole cycles, so the tone ends at the phase where the loop
  // starts again.
  s.seconds = 4.0;
  s.rate = 22050;
  return s;
}

bool writeDemoMedia(const std::string& outDir, std::string* error) {
  const std::filesystem::path out(outDir);
  for (const DemoMovie& m : demoMovies())
    if (!writeMedia(out / "movies" / (m.name + ".bik"), demoMovieSpec(m), error)) return false;
  const DemoMovie& attract = demoAttractMovie();
  if (!writeMedia(out / "movies" / (attract.name + ".bik"), demoMovieSpec(attract), error)) return false;
  return writeMedia(out / "music" / (demoMusicName() + ".bik"), demoMusicSpec(), error);
}

}  // namespace toollib
