/*
 * Builds starting inputs and writes them to the folder taken from the command line, either as
 * whole archives or as single entries for one codec. Both writers fill the output folder first,
 * then build each image in memory and write it under a numbered name. They return 2 when the
 * folder step fails, 1 at the first image that comes back empty or fails to write, and 0 at the
 * end. Files written before a failure stay there.
 */
#pragma once
// Seed files for the archive fuzz targets, all made by our own archive writer.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/le.h"
#include "core/platform/PKR/pkr.h"
#include "pkrbuild.h"
#include "support/seeds.h"

inline std::vector<toollib::PkrEntry> seedEntries(int32_t code) {
  using toollib::PkrEntry;
  // Each entry carries the same code, so the text and noise are also requested as PKR_WAVPACK. The
  // last entry has an empty folder name.
  std::vector<PkrEntry> e = {
      {"data", "small.txt", toollib::textBytes(300, 1), code},
      {"data", "large.txt", toollib::textBytes(20000, 2), code},
      {"data", "noise.bin", toollib::noiseBytes(700, 3), code},
      {"sfx\\wavs", "mono.wav", toollib::wavImage(1, 16, 1500, 22050, 4), code},
      {"sfx\\wavs", "stereo.wav", toollib::wavImage(2, 16, 1200, 44100, 5, true), code},
      {"sfx\\wavs", "deep.wav", toollib::wavImage(2, 24, 800, 48000, 6), code},
      {"", "root", {7, 7, 7, 7}, code},
  };
  return e;
}

// Whole archives, one per compression choice.
inline int writeArchiveSeeds(int argc, char** argv) {
  std::string out;
  if (!fuzz_seeds::folder(argc, argv, &out)) return 2;
  int n = 0;
  // The position in this list sets the file name: PKR_STORED gives archive0.pkr and PKR_WAVPACK
  // archive4.pkr, so reordering changes what each name holds.
  for (int32_t code : {PKR_STORED, PKR_OPTIMAL, PKR_ZLIB, PKR_BZIP2, PKR_WAVPACK}) {
    std::vector<uint8_t> image = toollib::pkrImage(seedEntries(code), out);
    if (image.empty() || !fuzz_seeds::write(out, "archive" + std::to_string(n++) + ".pkr", image)) return 1;
  }
  std::vector<uint8_t> empty = toollib::pkrImage({}, out);
  if (empty.empty() || !fuzz_seeds::write(out, "empty.pkr", empty)) return 1;
  return 0;
}

// Entries for one decoder target, as toollib::decoderEntry lays them out: whole ones of several
// sizes and contents, and one of each kind of damage.
inline int writeDecoderSeeds(int argc, char** argv, int32_t code) {
  std::string out;
  if (!fuzz_seeds::folder(argc, argv, &out)) return 2;
  using toollib::EntryDamage;
  std::vector<std::vector<uint8_t>> contents;
  if (code == PKR_WAVPACK) {
    contents = {toollib::wavImage(1, 16, 400, 8000, 1),         toollib::wavImage(1, 16, 1500, 22050, 4),
                toollib::wavImage(2, 16, 1200, 44100, 5, true), toollib::wavImage(2, 24, 800, 48000, 6),
                toollib::wavImage(1, 24, 6000, 22050, 7)};
  } else {
    // The sizes run from one byte to 20000, and the 5000 zeros compress far better than the noise.
    contents = {{7},
                toollib::textBytes(16, 1),
                toollib::textBytes(300, 2),
                toollib::noiseBytes(700, 3),
                std::vector<uint8_t>(5000, 0),
                toollib::textBytes(20000, 4),
                toollib::noiseBytes(3000, 5)};
  }
  int n = 0;
  for (const std::vector<uint8_t>& c : contents) {
    std::vector<uint8_t> entry = toollib::decoderEntry(code, c);
    if (entry.empty() || !fuzz_seeds::write(out, "entry" + std::to_string(n++) + ".bin", entry)) return 1;
  }
  // The middle content is the one damaged: 5 / 2 picks index 2, the 1200-frame stereo image, for
  // WavPack, and 7 / 2 picks index 3, the 700 noise bytes, otherwise.
  const std::vector<uint8_t>& base = contents[contents.size() / 2];
  int d = 0;
  for (EntryDamage damage : {EntryDamage::StreamBytes, EntryDamage::StreamCut, EntryDamage::SizeShort,
                             EntryDamage::SizeLong, EntryDamage::Crc}) {
    std::vector<uint8_t> entry = toollib::decoderEntry(code, base, damage);
    if (entry.empty() || !fuzz_seeds::write(out, "damaged" + std::to_string(d++) + ".bin", entry)) return 1;
  }
  return 0;
}
