#include "demoset.h"

#include <cstdio>
#include <filesystem>

#include "chunkwriter.h"
#include "core/platform/PKR/pkr.h"
#include "pkrbuild.h"
#include "registry_writer.h"
#include "sndbank_writer.h"

namespace toollib {

namespace {

constexpr uint32_t kSampleRate = 22050;

// A short tone for each sample, told apart by its seed; a fifth of a second keeps the set small.
std::vector<uint8_t> sampleWav(uint32_t seed) { return wavImage(1, 16, kSampleRate / 5, kSampleRate, seed); }

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

const std::vector<DemoBank>& demoBanks() {
  // Menu sounds end in L so they load as 2-D buffers; the hero's and the shared sounds are 3-D
  // except the pick-up chime.
  static const std::vector<DemoBank> banks = {
      {"frontend", {"menu_moveL", "menu_selectL", "menu_backL", "menu_errorL"}},
      {"ravvik", {"claw_swipe", "claw_hit", "hero_step", "hero_jump"}},
      {"global", {"door_open", "glass_break", "alarm_loop", "pickup_chimeL"}},
  };
  return banks;
}

std::vector<DemoBundle> demoBundles() {
  std::vector<DemoBundle> out;
  {
    // The hero's on-screen display: one model with a single level of detail.
    ChunkStream s;
    s.chunk("MODE", modelBody("harek_hud"));
    s.chunk("LODY", lodBody(100.0f));
    s.term();
    out.push_back({"data\\harek_hud.all", s.bytes()});
  }
  // The hero's and the soldiers' animations, each set in its own share.
  struct Share {
    const char* path;
    const char* share;
    std::vector<const char*> anims;
  };
  const Share shares[] = {{"data\\harshare.all", "harek", {"idle", "walk", "run"}},
                          {"data\\soldanims.all", "soldier", {"idle", "patrol"}}};
  for (const Share& sh : shares) {
    ChunkStream s;
    for (const char* a : sh.anims) s.chunk("ANIM", animBody(a, sh.share));
    s.term();
    out.push_back({sh.path, s.bytes()});
  }
  return out;
}

std::vector<DemoFile> demoFiles() {
  std::vector<DemoFile> files;
  uint32_t seed = 1;
  for (const DemoBank& bank : demoBanks()) {
    const uint32_t count = uint32_t(bank.samples.size());
    // No compiled script plays a demo sample yet: every sample has an empty reference list.
    std::vector<std::vector<sndbank_writer::FixRef>> refs(count);
    files.push_back({"data.pkr", "sfx", bank.name + ".hdr", sndbank_writer::header_file(count), PKR_STORED});
    files.push_back({"data.pkr", "sfx", bank.name + ".txt", sndbank_writer::list_file(bank.samples), PKR_ZLIB});
    files.push_back({"data.pkr", "sfx", bank.name + ".fix", sndbank_writer::fix_file(refs), PKR_STORED});
    for (const std::string& sample : bank.samples)
      files.push_back({"wavs.pkr", "sfx\\wavs", sample + ".wav", sampleWav(seed++), PKR_WAVPACK});
  }
  for (const DemoBundle& b : demoBundles()) {
    size_t slash = b.path.rfind('\\');
    files.push_back({"data.pkr", b.path.substr(0, slash), b.path.substr(slash + 1), b.bytes, PKR_ZLIB});
  }
  return files;
}

bool writeDemoSet(const std::string& outDir, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (ec) return fail(error, "cannot make " + outDir + ": " + ec.message());
  const std::vector<DemoFile> files = demoFiles();
  for (const char* archive : {"data.pkr", "wavs.pkr"}) {
    std::vector<PkrEntry> entries;
    for (const DemoFile& f : files)
      if (f.archive == archive) entries.push_back({f.dir, f.name, f.content, f.compression});
    const std::string target = outDir + "/" + archive;
    const std::string temp = target + ".tmp";
    fs::remove(temp, ec);
    std::string why;
    if (!writePkr(temp, entries, &why)) {
      fs::remove(temp, ec);
      return fail(error, std::string(archive) + ": " + why);
    }
    fs::rename(temp, target, ec);
    if (ec) {
      fs::remove(temp, ec);
      return fail(error, "cannot rename " + temp + " over " + target);
    }
  }
  const std::string registry = outDir + "/" + kDemoRegistryPath;
  if (!writeRegistryFile(registry, {{"Language", kDemoLanguage}}))
    return fail(error, "cannot write " + registry);
  return true;
}

}  // namespace toollib
