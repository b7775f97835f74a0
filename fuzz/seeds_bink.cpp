// Writes seed images for fuzz_bink into the folder argv[1]: a movie with a sound track, a movie
// without sound, FLAC and PCM music, two sound tracks, and a cut movie.
#include <string>
#include <vector>

#include "host/mediawrite.h"
#include "support/seeds.h"

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  using media_writer::Spec;
  Spec movie;
  movie.width = 16;
  movie.height = 12;
  movie.frames = 4;
  Spec talking = movie;
  talking.tones = {{440, 0.5}};
  talking.seconds = 0.1;
  talking.rate = 22050;
  Spec flac;
  flac.tones = {{300, 0.4}};
  flac.seconds = 0.2;
  flac.rate = 22050;
  Spec pcm = flac;
  pcm.pcm = true;
  pcm.channels = 2;
  Spec tracks = flac;
  tracks.tones = {{300, 0.4}, {600, 0.4}};
  std::vector<uint8_t> cut = media_writer::bytes(talking, dir);
  cut.resize(cut.size() * 2 / 3);
  bool ok = true;
  for (auto& [name, spec] : std::vector<std::pair<std::string, Spec>>{
           {"movie.bik", movie}, {"talking.bik", talking}, {"flac.bik", flac}, {"pcm.bik", pcm}, {"tracks.bik", tracks}}) {
    std::vector<uint8_t> bytes = media_writer::bytes(spec, dir);
    ok = ok && !bytes.empty() && fuzz_seeds::write(dir, name, bytes);
  }
  ok = ok && !cut.empty() && fuzz_seeds::write(dir, "cut.bik", cut);
  return ok ? 0 : 1;
}
