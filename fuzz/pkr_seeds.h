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
  for (int32_t code : {PKR_STORED, PKR_OPTIMAL, PKR_ZLIB, PKR_BZIP2, PKR_WAVPACK}) {
    std::vector<uint8_t> image = toollib::pkrImage(seedEntries(code), out);
    if (image.empty() || !fuzz_seeds::write(out, "archive" + std::to_string(n++) + ".pkr", image)) return 1;
  }
  std::vector<uint8_t> empty = toollib::pkrImage({}, out);
  if (empty.empty() || !fuzz_seeds::write(out, "empty.pkr", empty)) return 1;
  return 0;
}

// The stored bytes of every entry written with code, each behind its u32 content size.
inline int writeDecoderSeeds(int argc, char** argv, int32_t code) {
  std::string out;
  if (!fuzz_seeds::folder(argc, argv, &out)) return 2;
  std::string path = out + "/decoder-source.pkr";
  if (!toollib::writePkr(path, seedEntries(code))) return 1;
  PKR_HANDLE* h = nullptr;
  if (!PKR_Open(&h, path.c_str(), true)) return 1;
  std::vector<uint8_t> image = toollib::readFile(path);
  int n = 0;
  for (PKR_FILENODE* f = h->files; f; f = f->next) {
    if (f->info.compression != code || f->info.storedSize == 0) continue;
    std::vector<uint8_t> seed(4 + size_t(f->info.storedSize));
    le::put32(seed.data(), f->info.size);
    std::memcpy(seed.data() + 4, image.data() + f->info.offset, f->info.storedSize);
    if (!fuzz_seeds::write(out, "entry" + std::to_string(n++) + ".bin", seed)) return 1;
  }
  PKR_Close(h);
  std::remove(path.c_str());
  return n > 0 ? 0 : 1;
}
