// The demo data set read back through the game's own readers: the archives through the file
// layer, the registry language, the resident sound banks and the start-up bundles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "ai/AISTRUCT.h"
#include "core/pending.h"
#include "core/platform/asyncfile.h"
#include "core/platform/pkr_fixture.h"
#include "host/le.h"
#include "core/main.h"
#include "game/mainloop.h"
#include "core/platform/vyx/pcfile.h"
#include "demomedia.h"
#include "demoset.h"
#include "host/bink.h"
#include "level/mission.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "psys/psysdef.h"
#include "render/vramtex.h"
#include "sound/music.h"
#include "host/d3d8shader.h"
#include "host/d3dx8tex.h"
#include "pc/pcresource.h"
#include "pc/pcshaders.h"
#include "render/xbresource.h"
#include "render/all.h"
#include "render/model.h"
#include "sound/sound_fixture.h"

namespace {

struct DiscError {};

std::string gamePath(const toollib::DemoFile& f) { return f.dir.empty() ? f.name : f.dir + "\\" + f.name; }

std::vector<uint8_t> readThroughFileLayer(const std::string& path) {
  std::vector<uint8_t> out;
  PCFILE* f = pcfile_open(path.c_str());
  if (!f) return out;
  out.resize(pcfile_size(f));
  if (!out.empty()) pcfile_read(out.data(), uint32_t(out.size()), f);
  pcfile_close(f);
  return out;
}

// The demo set written into a scratch folder that becomes the working directory, with the file
// layer open over its archives and the registry file it holds.
class DemoSet : public sound_test::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    sndfile_set_source(nullptr);  // the bank files come through the file layer
    dir_ = pkrtest::scratchDir();
    std::string error;
    ASSERT_TRUE(toollib::writeDemoSet(dir_, &error)) << error;
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    ::setenv("RAVVIK_REGISTRY", (dir_ + "/" + toollib::kDemoRegistryPath).c_str(), 1);
    pcfile_open_archives();
    plat_set_disc_error_hook([] { throw DiscError{}; });
    async_clear_error();
    gDiscError.store(0);
    pending::clear();
  }
  void TearDown() override {
    for (uint32_t b = 0; b < ALL_BIN_COUNT; ++b) allUnloadBin(b);
    allStreamInit();
    async_shutdown();
    pcfile_close_archives();
    plat_set_disc_error_hook(nullptr);
    async_clear_error();
    ::unsetenv("RAVVIK_REGISTRY");
    if (!oldCwd_.empty()) {
      EXPECT_EQ(::chdir(oldCwd_.c_str()), 0);
    }
    SoundTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  std::string dir_, oldCwd_;
};

TEST_F(DemoSet, EveryFileIsFoundInItsArchiveWithItsContent) {
  ASSERT_NE(pcfile_data_archive(), nullptr);
  ASSERT_NE(pcfile_wavs_archive(), nullptr);
  for (const toollib::DemoFile& f : toollib::demoFiles()) {
    SCOPED_TRACE(gamePath(f));
    // The file layer picks the archive from the path; the entry must sit in that one.
    PKR_HANDLE* expected = f.archive == "wavs.pkr" ? pcfile_wavs_archive() : pcfile_data_archive();
    PKR_FILEINFO info;
    EXPECT_TRUE(PKR_GetFileInfo(expected, f.dir.c_str(), f.name.c_str(), &info));
    EXPECT_EQ(readThroughFileLayer(gamePath(f)), f.content);
  }
  // Nothing but the set lies loose beside the archives, so every read above came from them.
  std::set<std::string> loose;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) loose.insert(e.path().filename().string());
  EXPECT_EQ(loose, (std::set<std::string>{"config", "data.pkr", "movies", "music", "preview", "shaders", "wavs.pkr"}));
}

// The model previewer's folder lies loose under the base directory, as its paths name it.
TEST_F(DemoSet, ThePreviewFolderReadsThroughTheFileLayer) {
  const std::vector<toollib::DemoBundle> files = toollib::demoPreviewFiles();
  ASSERT_EQ(files.size(), 5u);
  for (const toollib::DemoBundle& f : files) {
    SCOPED_TRACE(f.path);
    EXPECT_EQ(readThroughFileLayer(dir_ + "\\" + f.path), f.bytes);
  }
}

TEST_F(DemoSet, TheDemoMissionReadsFromTheArchive) {
  MISSION_ROOT* root = Mission_ReadDsm(toollib::demoMission().path.c_str());
  ASSERT_NE(root, nullptr) << gDebugText;
  EXPECT_EQ(root->tables[MT_ROOM].count, 2u);
  EXPECT_STREQ(missionText(root, root->tables[MT_ROOM].offset), "demo_room");
  EXPECT_STREQ(missionText(root, root->tables[MT_ROOM].offset + 88), "demo_hall");
  EXPECT_EQ(root->playerCharacter, 0);
  // The hero's start is at least 4 m from every wall of the room (x 0..10, z -5..5).
  const int64_t heroObject = missionPointer(root, uint32_t(missionRecord(root, MT_CHARACTER, 0)) + 8);
  ASSERT_GE(heroObject, 0);
  const float x = missionF32(root, uint32_t(heroObject) + 48), z = missionF32(root, uint32_t(heroObject) + 56);
  EXPECT_GE(std::min({x - 0, 10 - x, z + 5, 5 - z}), 4.0f) << x << " " << z;
  for (uint8_t ok : root->scriptOk) EXPECT_TRUE(ok);
  // The soldier of type 0, a whole character type the AI's check accepts, naming a model the set
  // carries as a bundle of that name; the security camera is a prop placed in room B.
  ASSERT_EQ(root->tables[MT_CHARACTER].count, 2u);
  std::set<std::string> bundles;
  for (const toollib::DemoFile& f : toollib::demoFiles()) bundles.insert(gamePath(f));
  struct Character {
    int32_t index;
    const char* name;
    int16_t typeIndex;
    const char* model;
  };
  for (const Character c : {Character{toollib::DemoMissionIds::kSoldier, "soldier", 0, "soldier"}}) {
    SCOPED_TRACE(c.name);
    const int64_t record = missionRecord(root, MT_CHARACTER, c.index);
    EXPECT_STREQ(missionText(root, uint32_t(record)), c.name);
    const int64_t type = missionPointer(root, uint32_t(record) + 4);
    ASSERT_GE(type, 0);
    EXPECT_EQ(aiCheckCharacterType(root->data, root->size, size_t(type)), nullptr);
    EXPECT_EQ(missionI16(root, uint32_t(type) + CT_TYPE_INDEX), c.typeIndex);
    EXPECT_STREQ(missionText(root, uint32_t(type) + CT_MODEL_NAME), c.model);
    EXPECT_EQ(bundles.count(std::string("data\\") + c.model + ".all"), 1u);
  }
  EXPECT_EQ(bundles.count("data\\harek.all"), 1u);
  EXPECT_EQ(bundles.count("data\\mp5k.mdl"), 1u) << "the soldier's gun model";
  // His "MP5K", one security camera, and the triggers in their listed order: the two groups'
  // loaded triggers around the door's proximity trigger, the watched events, his death.
  ASSERT_EQ(root->tables[MT_WEAPON].count, 1u);
  EXPECT_STREQ(missionText(root, root->tables[MT_WEAPON].offset), "MP5K");
  EXPECT_EQ(root->tables[MT_SECCAM].count, 1u);
  // The camera's object is placed on the model class "seccam", whose bundle the set carries.
  const int64_t cameraObject = missionPointer(root, root->tables[MT_SECCAM].offset);
  ASSERT_GE(cameraObject, 0);
  bool cameraPlaced = false;
  for (uint32_t i = 0; i < root->tables[MT_PLACED].count; ++i) {
    const uint32_t placed = uint32_t(missionRecord(root, MT_PLACED, int64_t(i)));
    if (missionPointer(root, placed + 8) != cameraObject) continue;
    const int64_t cls = missionPointer(root, placed + 4);
    ASSERT_GE(cls, 0);
    EXPECT_STREQ(missionText(root, uint32_t(cls) + 4), "seccam");
    cameraPlaced = true;
  }
  EXPECT_TRUE(cameraPlaced);
  EXPECT_EQ(bundles.count("data\\seccam.all"), 1u);
  const std::vector<int32_t> types = {8, 0, 8, 8, 27, 3, 5, 30, 39, 17, 12};
  ASSERT_EQ(root->tables[MT_TRIGGER].count, types.size());
  for (size_t t = 0; t < types.size(); ++t)
    EXPECT_EQ(missionI32(root, uint32_t(missionRecord(root, MT_TRIGGER, int64_t(t))) + 12), types[t]) << "trigger " << t;
  EXPECT_EQ(toollib::DemoMissionIds::kNearDoor, 1);
  EXPECT_EQ(toollib::DemoMissionIds::kSoldierKilled, 10);
  // The soldier's route of three points and the troop transport's route of three points.
  ASSERT_EQ(root->tables[MT_ROUTE].count, 2u);
  EXPECT_EQ(missionI32(root, root->tables[MT_ROUTE].offset + 8), 3);
  EXPECT_EQ(missionI32(root, uint32_t(missionRecord(root, MT_ROUTE, 1)) + 8), 3);
  // The troop transport's record names a vehicle type of control-state type 3.
  ASSERT_EQ(root->tables[MT_RECORD12].count, 1u);
  const int64_t transportType = missionPointer(root, uint32_t(missionRecord(root, MT_RECORD12, 0)) + 4);
  ASSERT_GE(transportType, 0);
  EXPECT_STREQ(missionText(root, uint32_t(transportType) + 4), "troopcoop.mdl");
  EXPECT_EQ(missionI16(root, uint32_t(transportType) + 32), 3);
  // The spinning light: a pickup of kind 34 on its model's class, and a script starting with the
  // mission that switches it on with row 23.
  ASSERT_EQ(root->tables[MT_ITEMKIND].count, 1u);
  EXPECT_EQ(missionU8(root, root->tables[MT_ITEMKIND].offset + 4), 34);
  bool switchedOn = false, transportSent = false;
  for (uint32_t i = 0; i < root->tables[MT_SCRIPT].count; ++i) {
    const uint32_t script = root->tables[MT_SCRIPT].offset + 12 * i;
    const int64_t code = missionPointer(root, script + 4);
    if (code < 0 || !(missionU32(root, script + 8) & 1)) continue;
    for (uint32_t w = 0; w + 1 < 64 && missionFits(root, uint64_t(code) + 4 * (w + 2), 0); w += 2)
      if (missionU32(root, uint32_t(code) + 4 * w) == 0) {
        switchedOn |= missionU32(root, uint32_t(code) + 4 * w + 4) == 23;
        transportSent |= missionU32(root, uint32_t(code) + 4 * w + 4) == 150;
      }
  }
  EXPECT_TRUE(switchedOn);
  EXPECT_TRUE(transportSent) << "a start-up script sends the transport along its route (row 150)";
  Mission_FreeRoot();
}

TEST_F(DemoSet, RegistryGivesBritishEnglish) {
  gRegionUS = 1;
  EXPECT_EQ(pc_get_registry_language(), 0);
  EXPECT_EQ(gRegionUS, 0);
}

TEST_F(DemoSet, ResidentBanksLoadInStartUpOrderWithTheirSamples) {
  const auto& banks = toollib::demoBanks();
  ASSERT_EQ(banks.size(), 3u);
  const char* const startUp[3] = {"frontend", "ravvik", "global"};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(startUp[i]);
    ASSERT_EQ(banks[size_t(i)].name, startUp[i]);
    ASSERT_EQ(sndbank_load(startUp[i]), i);
    const SNDBANK& b = gSndBanks[i];
    const std::vector<std::string>& names = banks[size_t(i)].samples;
    ASSERT_EQ(b.sample_count, names.size());
    std::vector<uint8_t> list = readThroughFileLayer(std::string("sfx\\") + startUp[i] + ".txt");
    EXPECT_EQ(sndbank_sample_names(list, b.sample_count), names);
    // Every sample loads through the WAV reader into a buffer of the type its name asks for.
    for (uint32_t k = 0; k < b.sample_count; ++k) {
      SCOPED_TRACE(names[k]);
      ASSERT_NE(b.sample_handles[k], SOUNDAPI_BAD_HANDLE);
      const uint32_t type = names[k].back() == 'L' ? SOUNDAPI_TYPE_2D : SOUNDAPI_TYPE_3D;
      EXPECT_EQ((b.sample_handles[k] >> 16) & 0xFF, type);
    }
  }
  // A loaded sample is heard: the menu sound plays its fifth of a second and stops.
  SOUNDAPI_HANDLE menu = gSndBanks[0].sample_handles[0];
  SoundAPI_Set(menu, SOUNDAPI_VOLUME, 0);
  SOUNDAPI_HANDLE voice = SoundAPI_Play(menu, 0);
  std::vector<float> out = dsound8_host::render(sound_test::kRate / 10);
  EXPECT_GT(sound_test::level(out, 0, 100) + sound_test::level(out, 1, 100), 0.01);
  EXPECT_EQ(SoundAPI_GetStatus(voice), SOUNDAPI_STATUS_PLAYING);
  dsound8_host::render(sound_test::kRate / 5);
  EXPECT_EQ(SoundAPI_GetStatus(voice), SOUNDAPI_STATUS_STOPPED);
  EXPECT_EQ(gSndBanksLoaded, 3);
  EXPECT_FALSE(sound_test::printed("Problem loading soundbank"));
  EXPECT_FALSE(sound_test::printed("names no script"));
  EXPECT_FALSE(sound_test::printed("DSERROR"));
}

TEST_F(DemoSet, BankFixUpsPointTheCompiledScriptsAtTheSamplesAndTheyPlay) {
  for (const char* bank : {"frontend", "ravvik", "global"}) ASSERT_GE(sndbank_load(bank), 0) << bank;
  // Sample index and bank slot of the instruction after the header (or the first).
  auto id = [](const char* name) {
    const SNDSCRIPT_INSTRUCTION* s = sndscript_find(name);
    EXPECT_NE(s, nullptr) << name;
    if (!s) return ~0u;
    const SNDSCRIPT_INSTRUCTION& in = s[s[0].opcode == SNDSCRIPT_OP_FLAG ? 1 : 0];
    return uint32_t(in.bank) << 16 | in.sample;
  };
  EXPECT_EQ(id("new_cycle2"), 0u << 16 | 0);
  EXPECT_EQ(id("new_select2"), 0u << 16 | 1);
  EXPECT_EQ(id("new_cancel2"), 0u << 16 | 2);
  EXPECT_EQ(id("harek_jump"), 1u << 16 | 3);
  EXPECT_EQ(id("gOnFireSFXN"), 2u << 16 | 2);
  EXPECT_EQ(id("gPickupSFX"), 2u << 16 | 3);
  EXPECT_FALSE(sound_test::printed("sndbank:"));
  // The front end's accept sound plays through its script on the global emitter, 2-D and heard.
  sndscript_init();
  sndemit_init();
  sndemit_play_global_soundscript(nullptr, sndscript_find("new_select2"), 1.0f, __FILE__, __LINE__);
  sndscript_update_all();
  sndsys_update();
  std::vector<float> out = dsound8_host::render(sound_test::kRate / 20);
  EXPECT_EQ(SoundAPI_GetStatus(gSndBanks[0].sample_handles[1]), SOUNDAPI_STATUS_PLAYING);
  EXPECT_GT(sound_test::level(out, 0, 100), 0.01);
  sndscript_free_all();
  sndemit_free_all();
}

TEST_F(DemoSet, StartUpBundlesStreamThroughTheAsynchronousReader) {
  async_startup();
  const std::vector<toollib::DemoBundle> bundles = toollib::demoBundles();
  ASSERT_EQ(bundles.size(), 3u);
  EXPECT_EQ(bundles[0].path, "data\\harek_hud.all");
  EXPECT_EQ(bundles[1].path, "data\\harshare.all");
  EXPECT_EQ(bundles[2].path, "data\\soldanims.all");
  MODEL* hud = allLoad(bundles[0].path.c_str(), 0, 0);
  ASSERT_NE(hud, nullptr);
  EXPECT_STREQ(hud->name, "harek_hud");
  // The hero's HUD head beside it, with the facial animations the HUD asks for.
  MODEL* head = modelFind("lod_model.mdl", 0, false, 0);
  ASSERT_NE(head, nullptr);
  for (uint32_t id : {10100u, 10140u, 10520u, 10210u, 10320u, 10600u}) {
    bool found = false;
    for (const ANIMATION* a = head->anims; a; a = a->next) found |= a->id() == id;
    EXPECT_TRUE(found) << id;
  }
  EXPECT_EQ(allLoad(bundles[1].path.c_str(), 0, 0), nullptr);
  EXPECT_EQ(allLoad(bundles[2].path.c_str(), 0, 0), nullptr);
  EXPECT_EQ(gDiscError.load(), 0u);
  EXPECT_EQ(allStreamError(), nullptr);
  ASSERT_EQ(gAnimShareCount, 2u);
  auto animNames = [](const ANIM_SHARE* s) {
    std::set<std::string> n;
    for (const ANIMATION* a = s->head; a; a = a->next) n.insert(a->name);
    return n;
  };
  EXPECT_EQ(gAnimShares[0]->name, "harek");
  EXPECT_EQ(animNames(gAnimShares[0]), (std::set<std::string>{"idle", "walk", "run"}));
  EXPECT_EQ(gAnimShares[1]->name, "soldier");
  EXPECT_EQ(animNames(gAnimShares[1]), (std::set<std::string>{"idle", "patrol"}));
}

// The front end's bundles load through the reader into the front end's bin: the back sphere's
// model, and the door's two models with their animations 0, 1 and 33, without a disc error.
TEST_F(DemoSet, FrontEndBundlesLoadTheBackSphereIntoTheFrontEndsBin) {
  async_startup();
  const std::vector<toollib::DemoBundle> bundles = toollib::demoFrontEndBundles();
  ASSERT_EQ(bundles.size(), 2u);
  EXPECT_EQ(bundles[0].path, "data\\frontend.all");
  EXPECT_EQ(bundles[1].path, "data\\frontdoor_dark.all");
  MODEL* sphere = allLoad(bundles[0].path.c_str(), 0, 51);
  ASSERT_NE(sphere, nullptr);
  EXPECT_STREQ(sphere->name, "back_sphere");
  EXPECT_EQ(modelFind("back_sphere", 0, false, 51), sphere);
  EXPECT_NE(allLoad(bundles[1].path.c_str(), 0, 51), nullptr);
  for (const char* name : {"frontdoor_dark.mdl", "frontdoor_bright.mdl"}) {
    MODEL* door = modelFind(name, 0, false, 51);
    ASSERT_NE(door, nullptr) << name;
    std::set<uint32_t> ids;
    for (ANIMATION* a = door->anims; a; a = a->next) {
      ids.insert(a->id());
      EXPECT_LT(animDuration(a), 3.0f) << name;  // shorter than the door's waits
    }
    EXPECT_EQ(ids, (std::set<uint32_t>{0, 1, 33})) << name;
  }
  EXPECT_EQ(gDiscError.load(), 0u);
  EXPECT_EQ(allStreamError(), nullptr);
  allUnloadBin(51);
  EXPECT_EQ(modelFind("back_sphere", 0, false, 51), nullptr);
}

// The level start loads the effects layer's five models from their bundles, marked as effect
// models; the circling stars have their animation. The level's end forgets them.
TEST_F(DemoSet, TheLevelStartLoadsTheFiveEffectModels) {
  async_startup();
  effectsInit(1);
  for (int32_t i = 0; i < EFFECT_MODEL_COUNT; ++i) {
    SCOPED_TRACE(kEffectModelFiles[i]);
    ASSERT_NE(gEffectModels[i], nullptr);
    EXPECT_STREQ(gEffectModels[i]->name, kEffectModelFiles[i]);
    EXPECT_TRUE(gEffectModels[i]->flags & MODEL_FLAG_EFFECT);
  }
  EXPECT_NE(gEffectModels[EFFECT_MODEL_SEEING_STARS]->anims, nullptr);
  EXPECT_EQ(gDiscError.load(), 0u);
  EXPECT_EQ(allStreamError(), nullptr);
  effectsShutdown();
  for (MODEL* m : gEffectModels) EXPECT_EQ(m, nullptr);
}

// The demo set's sprites in use and its common particle set (set 0) loaded from them.
void loadCommonParticleSet() {
  async_startup();
  const std::vector<toollib::DemoBundle> sprites = toollib::demoSpriteSet();
  vramtexUseSet(vramtexParse(sprites[0].bytes.data(), sprites[0].bytes.size(), uint32_t(sprites[1].bytes.size())));
  particlemgr_forget_defs();
  load_particle_set(0);
  EXPECT_EQ(gDiscError.load(), 0u);
  EXPECT_EQ(allStreamError(), nullptr);
}

TEST_F(DemoSet, TheCommonParticleSetRegistersItsEffectsOnThePuffSprite) {
  loadCommonParticleSet();
  EXPECT_EQ(gAllBins[0].count, 1u);
  for (const char* name : {"dustcloud", "bloodmist", "clawspark", "alphablock", "ravvikimpact", "bangbangimpact3",
                           "bangbangimpact4", "bloodspurt", "quenbyexplo", "oilbarrelexplo", "masonrydust"}) {
    const PSYSDEF* d = particlemgr_find_def(name);
    ASSERT_NE(d, nullptr) << name;
    EXPECT_EQ(d->spriteIndex, 100) << name;
    EXPECT_EQ(d->setNumber, 0) << name;
    EXPECT_EQ(d->uvs.size(), 8u) << name;
    EXPECT_TRUE(psysdefCheckSprite(d));
  }
  const PSYSDEF* blood = particlemgr_find_def("bloodmist");
  ASSERT_NE(blood->death, nullptr);
  EXPECT_EQ(blood->death->name, "bloodsplash");
  EXPECT_EQ(blood->death->spriteIndex, 100);
  const PSYSDEF* spark = particlemgr_find_def("clawspark");
  ASSERT_NE(spark->flares, nullptr);
  EXPECT_EQ(spark->flares->spriteIndex, 100);
  EXPECT_EQ(spark->flares->uvs.size(), 8u);
  particlemgr_forget_defs();
  vramtexUnload();
}

// The named effects' own definitions come with the common set: the missile's trail emits for as
// long as it lives, the slime drip and the plasma burst are one burst each.
TEST_F(DemoSet, TheCommonParticleSetCarriesTheNamedEffectsDefinitions) {
  loadCommonParticleSet();
  struct Case {
    const char* name;
    bool continuous;
  } cases[] = {{"missiletrail", true}, {"m1slimedrip2", false}, {"plasmaexplo", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PSYSDEF* d = particlemgr_find_def(c.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->spriteIndex, 100);
    EXPECT_EQ(d->setNumber, 0);
    EXPECT_TRUE(psysdefCheckSprite(d));
    EXPECT_EQ((d->flags & PSYS_FLAG_CONTINUOUS) != 0, c.continuous);
  }
  particlemgr_forget_defs();
  vramtexUnload();
}

TEST_F(DemoSet, PicturesDecodeThroughTheImageReader) {
  gTextLanguage = 0;
  gRegionUS = 0;
  struct {
    std::string path;
    uint32_t width, height;
    bool alpha;
  } cases[] = {
      {"cursor.tga", 32, 32, true},
      {"lshadow.tga", 64, 64, true},
      {"qx_extras.tga", 64, 64, true},
      {"bio.tga", 128, 64, true},
      {"cs.tga", 128, 64, true},
  };
  ASSERT_EQ(toollib::demoImages().size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<uint8_t> file = readThroughFileLayer(c.path);
    D3DXImage image;
    ASSERT_EQ(d3dx_decode_image(file.data(), uint32_t(file.size()), &image), kD3DXOk);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.alpha, c.alpha);
    ASSERT_FALSE(image.levels.empty());
    // Not a blank picture: at least two colours.
    std::set<uint32_t> colours(image.levels[0].begin(), image.levels[0].end());
    EXPECT_GE(colours.size(), 2u);
  }
  // The shadow covers at its centre and is clear at its corners.
  D3DXImage shadow;
  std::vector<uint8_t> file = readThroughFileLayer("lshadow.tga");
  ASSERT_EQ(d3dx_decode_image(file.data(), uint32_t(file.size()), &shadow), kD3DXOk);
  EXPECT_GT(shadow.levels[0][32 * 64 + 32] >> 24, 240u);
  EXPECT_EQ(shadow.levels[0][0] >> 24, 0u);
  // The pointer's tip is the top-left pixel; it widens downwards.
  D3DXImage cursor;
  file = readThroughFileLayer("cursor.tga");
  ASSERT_EQ(d3dx_decode_image(file.data(), uint32_t(file.size()), &cursor), kD3DXOk);
  EXPECT_EQ(cursor.levels[0][0] >> 24, 255u);
  EXPECT_EQ(cursor.levels[0][20] >> 24, 0u);
  EXPECT_EQ(cursor.levels[0][22 * 32 + 10] >> 24, 255u);
  EXPECT_EQ(cursor.levels[0][31 * 32] >> 24, 0u);
}

TEST_F(DemoSet, StartUpScreensArePackedPicturesStoredBottomRowFirst) {
  gTextLanguage = 0;
  gRegionUS = 0;
  const auto pictures = toollib::demoScreenPictures();
  ASSERT_EQ(pictures.size(), 4u);
  const std::string paths[4] = {mainLanguageFilePath("Legal_screen_XBOX.xpr"), mainLanguageFilePath("TITLESCREEN.xpr"),
                                "data\\savepoint.xpr", mainLanguageFilePath("act1.xpr")};
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(paths[k]);
    EXPECT_EQ(pictures[k].path, paths[k]);
    std::vector<uint8_t> file = readThroughFileLayer(paths[k]);
    ASSERT_GE(file.size(), XPR_HEADER_FIXED + XPR_TEXTURE_DESC);
    const XprHeader h = xprDecodeHeader(file.data());
    ASSERT_EQ(xprCheckHeader(h, file.size()), nullptr);
    ASSERT_EQ(h.textureCount, 1u);
    const uint32_t format = le::u32(file.data() + XPR_HEADER_FIXED + 12);
    EXPECT_EQ((format >> 8) & 0xFF, 0x06u);  // A8R8G8B8
    EXPECT_EQ((format >> 20) & 0xF, 8u);     // 256 wide
    EXPECT_EQ((format >> 24) & 0xF, 8u);     // 256 high
    const uint8_t* texels = file.data() + h.headerSize + le::u32(file.data() + XPR_HEADER_FIXED + 4);
    const toollib::DemoPicture& p = pictures[k];
    for (uint32_t y : {0u, 37u, 128u, 255u})
      for (uint32_t x : {0u, 70u, 100u, 255u}) {
        const uint32_t at = pcresource_swizzle_index(x, y, 256, 256) * 4;
        ASSERT_LT(size_t(h.headerSize) + at + 4, file.size() + 1);
        EXPECT_EQ(le::u32(texels + at), p.pixels[size_t(255 - y) * 256 + x]) << x << "," << y;
      }
    std::set<uint32_t> colours(p.pixels.begin(), p.pixels.end());
    EXPECT_GE(colours.size(), 16u);  // a picture, not a flat colour
  }
}

TEST_F(DemoSet, ShaderFilesParseAndTranslateForTheirDeclarations) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(shaders_read_file("shaders\\shaders.bin", bytes));
  std::vector<uint32_t> tokens;
  std::vector<ShaderLibraryEntry> entries;
  ASSERT_EQ(shaders_parse_library(bytes, tokens, entries), "");
  std::set<uint32_t> ids;
  for (const ShaderLibraryEntry& e : entries) {
    SCOPED_TRACE("vertex shader " + std::to_string(e.id));
    ids.insert(e.id);
    d3d8shader::Result r = d3d8shader::translate(tokens.data() + e.offset, tokens.size() - e.offset);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.pixel);
    // It reads only inputs that its declaration feeds.
    uint32_t fed = 0;
    const VsDeclaration& decl = shaders_declaration(gVsDescriptors[e.id].decl);
    for (uint32_t i = 0; i < decl.count; ++i) fed |= 1u << decl.inputs[i].reg;
    EXPECT_EQ(r.inputMask & ~fed, 0u);
    EXPECT_NE(r.inputMask & 1u, 0u);  // the position
  }
  EXPECT_EQ(ids.size(), size_t(VS_DESCRIPTOR_COUNT));
  EXPECT_EQ(*ids.rbegin(), VS_DESCRIPTOR_COUNT - 1);
  for (uint32_t id = 1; id < PIXEL_SHADER_COUNT; ++id) {
    const PS_ENTRY& ps = gPixelShaderTable[id];
    if (!ps.file) continue;
    SCOPED_TRACE(ps.file);
    ASSERT_TRUE(shaders_read_file((std::string("shaders\\") + ps.file).c_str(), bytes));
    d3d8shader::Result r = d3d8shader::translate_bytes(bytes.data(), bytes.size());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.pixel);
    EXPECT_EQ(r.samplerMask, ps.stages ? 1u : 0u);
  }
}

TEST_F(DemoSet, SystemTexturePacksConvertForTheDevice) {
  struct {
    const char* path;
    std::vector<uint32_t> sides;
  } packs[] = {{"data\\rend_system_textures.xpr", {4, 4, 32, 32, 32, 32, 64}}, {"data\\loading_E.xpr", {64}}};
  for (const auto& p : packs) {
    SCOPED_TRACE(p.path);
    std::vector<uint8_t> file = readThroughFileLayer(p.path);
    ASSERT_GE(file.size(), XPR_HEADER_FIXED);
    XprHeader h = xprDecodeHeader(file.data());
    ASSERT_EQ(xprCheckHeader(h, file.size()), nullptr);
    ASSERT_EQ(h.textureCount, p.sides.size());
    const uint8_t* video = file.data() + h.headerSize;
    for (uint32_t i = 0; i < h.textureCount; ++i) {
      SCOPED_TRACE(i);
      uint32_t words[5];
      for (uint32_t k = 0; k < 5; ++k) words[k] = le::u32(file.data() + XPR_HEADER_FIXED + i * XPR_TEXTURE_DESC + 4 * k);
      ConvertedTexture t;
      TexConvertResult r = pcresource_convert_texture(words, video, file.size() - h.headerSize, t);
      ASSERT_EQ(r.status, TexConvert::Ok) << r.log;
      EXPECT_EQ(r.log, "");
      EXPECT_EQ(t.width, p.sides[i]);
      EXPECT_EQ(t.height, p.sides[i]);
    }
  }
  // The white texture is white in every texel once unswizzled.
  std::vector<uint8_t> file = readThroughFileLayer("data\\rend_system_textures.xpr");
  XprHeader h = xprDecodeHeader(file.data());
  uint32_t words[5];
  for (uint32_t k = 0; k < 5; ++k) words[k] = le::u32(file.data() + XPR_HEADER_FIXED + XPR_TEXTURE_DESC + 4 * k);
  ConvertedTexture white;
  ASSERT_EQ(pcresource_convert_texture(words, file.data() + h.headerSize, file.size() - h.headerSize, white).status,
            TexConvert::Ok);
  EXPECT_EQ(white.levels[0], std::vector<uint8_t>(16 * 4, 0xFF));
}

// Every movie the start-up plays by id has its file under "movies", opens through the decoder
// stand-in with a sound track and shows the pictures encoded; the front end's track opens under
// "music" as sound only.
TEST_F(DemoSet, StartUpMoviesAndTheFrontEndTrackOpenByTheirNames) {
  const int32_t startUp[] = {4, 0, 28, -1, 32, 5};  // the start-up's order; 32 is the player's own logo
  size_t next = 0;
  for (int32_t id : startUp) {
    const char* name = movieName(id);
    if (!name) continue;
    SCOPED_TRACE(name);
    ASSERT_LT(next, toollib::demoMovies().size());
    const toollib::DemoMovie& m = toollib::demoMovies()[next++];
    EXPECT_EQ(m.name, name);
    BINK* b = BinkOpen((dir_ + "/movies/" + name + ".bik").c_str(), 0);
    ASSERT_NE(b, nullptr) << BinkGetError();
    EXPECT_EQ(b->Width, m.width);
    EXPECT_EQ(b->Height, m.height);
    EXPECT_EQ(b->Frames, m.frames);
    EXPECT_EQ(b->NumTracks, 1u);
    // Pictures 0 and 3: the bar has moved and the strip's shade changed, as encoded.
    std::vector<uint8_t> px(size_t(m.width) * m.height * 4);
    for (uint32_t i = 0; i < 4; ++i) {
      BinkDoFrame(b);
      if (i == 0 || i == 3) {
        ASSERT_EQ(BinkCopyToBuffer(b, px.data(), int32_t(m.width * 4), m.height, 0, 0, BINKSURFACE32A), 0);
        for (uint32_t y = 4; y < m.height; y += 37)
          for (uint32_t x = 3; x < m.width; x += 29) {
            uint8_t bgr[3];
            toollib::demoMoviePixel(m, i, x, y, bgr);
            const uint8_t* got = &px[(size_t(y) * m.width + x) * 4];
            ASSERT_EQ((std::vector<uint8_t>{got[0], got[1], got[2]}), (std::vector<uint8_t>{bgr[0], bgr[1], bgr[2]}))
                << "picture " << i << " at " << x << ", " << y;
          }
      }
      BinkNextFrame(b);
    }
    BinkClose(b);
  }
  EXPECT_EQ(next, toollib::demoMovies().size());
  EXPECT_EQ(toollib::demoMusicName(), gMusicTracks[40].name);
  BINK* music = BinkOpen((dir_ + "/music/" + toollib::demoMusicName() + ".bik").c_str(), 0);
  ASSERT_NE(music, nullptr) << BinkGetError();
  EXPECT_EQ(music->Width, 0u);
  EXPECT_EQ(music->NumTracks, 1u);
  EXPECT_GT(music->Frames, 30u);  // sound alone is cut into frames of 1/30 s: more than a second
  BinkClose(music);
}

// The sprite page holds every sprite's picture inside the rectangle its record names, and
// nothing outside them: the glyphs the printer draws are where their texture coordinates point.
TEST_F(DemoSet, SpritePicturesLieInsideTheirRectanglesOfThePage) {
  std::vector<uint8_t> inf = readThroughFileLayer("DATA\\VRAM\\VRAMTGA_0.INF");
  std::vector<uint8_t> tps = readThroughFileLayer("DATA\\VRAM\\VRAMTGA_0.TPS");
  std::vector<uint8_t> page = readThroughFileLayer("DATA\\VRAM\\VRAMTGA_0.xpr");
  VRAM_SET set = vramtexParse(inf.data(), inf.size(), uint32_t(tps.size()));
  ASSERT_TRUE(set.error.empty()) << set.error;
  ASSERT_FALSE(page.empty());
  XprHeader h = xprDecodeHeader(page.data());
  uint32_t words[5];
  for (uint32_t k = 0; k < 5; ++k) words[k] = le::u32(page.data() + XPR_HEADER_FIXED + 4 * k);
  ConvertedTexture t;
  ASSERT_EQ(pcresource_convert_texture(words, page.data() + h.headerSize, page.size() - h.headerSize, t).status,
            TexConvert::Ok);
  ASSERT_FALSE(t.levels.empty());
  const uint32_t side = t.width;
  ASSERT_EQ(t.height, side);
  ASSERT_EQ(t.levels[0].size(), size_t(side) * side * 4);
  std::vector<uint8_t> covered(size_t(side) * side, 0);
  uint32_t present = 0;
  for (const VRAM_SPRITE& s : set.sprites) {
    if (s.width == 0 && s.height == 0) continue;
    ++present;
    const uint32_t x0 = uint32_t(s.uMin * side), x1 = uint32_t(s.uMax * side);
    const uint32_t y0 = uint32_t(s.vMin * side), y1 = uint32_t(s.vMax * side);
    ASSERT_LE(x1, side);
    ASSERT_LE(y1, side);
    uint32_t lit = 0;
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) {
        covered[size_t(y) * side + x] = 1;
        lit += t.levels[0][(size_t(y) * side + x) * 4 + 3] != 0;
      }
    EXPECT_GT(lit, 0u) << "sprite at " << x0 << ", " << y0;
  }
  // The fonts 117, 253, 461 and 597 (136 glyphs each), the twelve large buttons, the ripple, the
  // badge, the particles' puff, the HUD's eleven pictures, the title screen's five logos and the
  // modal screens' three (the panel's texture and the strike list's two figures), and the hero's
  // claw trail, which his trails draw as soon as he stands in the level.
  EXPECT_EQ(present, 136u * 4 + 12 + 3 + 11 + 5 + 3 + 1);
  ASSERT_GT(set.sprites.size(), 74u);
  EXPECT_TRUE(set.sprites[74].width != 0 || set.sprites[74].height != 0) << "the claw trail's picture";
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x)
      if (!covered[size_t(y) * side + x]) {
        ASSERT_EQ(t.levels[0][(size_t(y) * side + x) * 4 + 3], 0) << "a lit texel outside every sprite at " << x << ", " << y;
      }
}

// The same call writes the same bytes, so a rebuilt set never looks changed.
TEST(DemoSetBytes, TwoWritesAreIdentical) {
  std::string root = pkrtest::scratchDir();
  std::string error;
  ASSERT_TRUE(toollib::writeDemoSet(root + "/a", &error)) << error;
  ASSERT_TRUE(toollib::writeDemoSet(root + "/b", &error)) << error;
  std::vector<std::string> files = {"data.pkr", "wavs.pkr", toollib::kDemoRegistryPath, "shaders/shaders.bin",
                                     "shaders/tex1.pso", "music/" + toollib::demoMusicName() + ".bik"};
  for (const toollib::DemoMovie& m : toollib::demoMovies()) files.push_back("movies/" + m.name + ".bik");
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    std::vector<uint8_t> a = toollib::readFile(root + "/a/" + f);
    ASSERT_FALSE(a.empty());
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, toollib::readFile(root + "/b/" + f));
  }
  // Writing over an existing set leaves no temporary file behind.
  ASSERT_TRUE(toollib::writeDemoSet(root + "/a", &error)) << error;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root + "/a"))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  std::filesystem::remove_all(root);
}

}  // namespace

// The credits: a dozen lines ending in line feeds, one of them empty, each short enough to print.
TEST(DemoCredits, ADozenShortLinesOneEmpty) {
  const std::string text = toollib::demoCredits();
  std::vector<std::string> lines;
  for (size_t at = 0, feed; (feed = text.find('\n', at)) != std::string::npos; at = feed + 1)
    lines.push_back(text.substr(at, feed - at));
  EXPECT_EQ(lines.size(), 12u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string()), 1);
  for (const std::string& l : lines) EXPECT_LT(l.size(), 100u);
  EXPECT_EQ(text.back(), '\n');
}
