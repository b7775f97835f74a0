#pragma once
// Builds archives and WAVE images through our own writers, for tests, fuzz seeds and tools.
#include <cstdint>
#include <string>
#include <vector>

namespace toollib {

struct PkrEntry {
  std::string dir;
  std::string name;
  std::vector<uint8_t> content;
  int32_t compression;  // -2 stored, -1 smallest, 0 zlib, 1 bzip2, 2 WavPack
};

// Creates the archive at path with the entries (directories made as needed). False with the
// library's last-error text in error on failure.
bool writePkr(const std::string& path, const std::vector<PkrEntry>& entries, std::string* error = nullptr);

// The bytes of such an archive, built in a temporary file next to tmpDir's other files.
std::vector<uint8_t> pkrImage(const std::vector<PkrEntry>& entries, const std::string& tmpDir);

// A RIFF WAVE file of PCM samples: a smooth tone with a little noise so it packs like sound.
// trailer adds a "LIST" chunk after the samples.
std::vector<uint8_t> wavImage(uint16_t channels, uint16_t bits, uint32_t frames, uint32_t rate = 22050,
                              uint32_t seed = 1, bool trailer = false);

// Text-like bytes that compress well, and noise that does not.
std::vector<uint8_t> textBytes(size_t size, uint32_t seed = 1);
std::vector<uint8_t> noiseBytes(size_t size, uint32_t seed = 1);

std::vector<uint8_t> readFile(const std::string& path);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace toollib

namespace toollib {

// One archive entry as the archive's decoders see it: u32 content size, u32 CRC-32 of the
// content, then the bytes the codec (0 zlib, 1 bzip2, 2 WavPack) stored, with one kind of damage:
// bytes changed in the middle of the stream, the stream cut to half its length, a size one short
// or one long, or a CRC that does not match. Empty when the codec refuses the content.
enum class EntryDamage { None, StreamBytes, StreamCut, SizeShort, SizeLong, Crc };
std::vector<uint8_t> decoderEntry(int32_t code, const std::vector<uint8_t>& content,
                                  EntryDamage damage = EntryDamage::None);

}  // namespace toollib
