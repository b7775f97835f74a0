// The model registry: validation of bodies, finding and loading by name, animation and shadow
// files, discarding, bone lookups and the packed key data.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "bundle_fixture.h"
#include "core/main.h"
#include "modelwriter.h"
#include "render/model.h"
#include "render/object.h"
#include "support/fatal.h"

using namespace toollib;


namespace {
// Small bundles and files are built in memory, sometimes damaged on purpose, and fed to the model
// code to see what gets registered, found, refused or freed. Most tests turn specs into chunk
// bodies, join them with bundleOf and load them into a bin, then look at the global model list and
// at the returned model. Loads by file name go through a stream table that answers from gFiles
// within the call. Other tests need no model and check name comparison, key layouts and packed
// rotations directly. The registry, the bins and the player object are global, so the fixture
// resets state around each test that uses it.
ModelSpec rigged(const std::string& name) {
  ModelSpec m;
  m.name = name;
  // An entry gives the parent index, the bone id and, for bones 1 and 2, the mirror bone; those
  // two mirror each other. Each parent comes before its children, which validation insists on.
  // Later tests rely on there being exactly four bones with the ids 100 to 400.
  m.bones = {{-1, 100}, {0, 200, 2}, {0, 300, 1}, {1, 400}};
  m.boxes = true;
  // Bone 3 is the last valid index for this mount; the refusal test changes it to 4.
  m.mounts = {{"hand", 3}};
  return m;
}
std::vector<std::string> animNames(const ANIMATION* a) {
  std::vector<std::string> n;
  for (; a; a = a->next) n.push_back(a->name);
  return n;
}
// Chunks are written in the order given and closed by a terminator. Order matters to callers: a
// MODE must stand before the ANIM and LODY chunks that belong to it.
std::vector<uint8_t> bundleOf(const std::vector<std::pair<const char*, ChunkBody>>& chunks) {
  ChunkStream s;
  for (const auto& [id, body] : chunks) s.chunk(id, body);
  s.term();
  return s.bytes();
}

// Named loads answered at once from memory, as the reader's worker would.
std::map<std::string, std::vector<uint8_t>> gFiles;
// An unknown name reports 0 bytes, the same as an empty file.
uint32_t fileSize(const char* name) {
  auto it = gFiles.find(name);
  return it == gFiles.end() ? 0 : uint32_t(it->second.size());
}
// The caller's buffer must hold fileSize(name) bytes. An unknown name makes at() throw. Parsing
// happens before the return, so a load is complete when the call ends and no test has to wait.
void openAndRead(const char* name, void* to, bool parse) {
  std::memcpy(to, gFiles.at(name).data(), gFiles.at(name).size());
  if (parse) allParseChunks();
}
uint32_t noError() { return 0; }
uint32_t running() { return 1; }
// The entries are filled by position: size, read, error, running. The last two give fixed answers,
// so no read reports an error.
const AllStreamIo kIo = {fileSize, openAndRead, noError, running};

class ModelTest : public BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    gFiles.clear();
    allSetStreamIo(&kIo);
    gPlayerSceneObject = nullptr;
  }
  void TearDown() override {
    // A test may have pointed this at an object on its own stack, which is gone by now, so it is
    // cleared before the base class cleans up. The stream table is withdrawn last.
    gPlayerSceneObject = nullptr;
    BundleTest::TearDown();
    allSetStreamIo(nullptr);
  }
};
}  // namespace

// The result says only equal (0) or different (1) and cannot be used for sorting: "guard" against
// "guards" gives 1 although it is the shorter.
TEST(ModelNames, CompareIgnoringCaseLengthFirst) {
  struct Case {
    const char *a, *b;
    int32_t expect;
  } cases[] = {{"guard", "GUARD", 0}, {"Guard", "guard", 0}, {"", "", 0},       {"guard", "guards", 1},
               {"guard", "guarb", 1}, {"a_1", "A_1", 0},     {"a_1", "a-1", 1}};
  for (const Case& c : cases) EXPECT_EQ(modelCompareNames(c.a, c.b), c.expect) << c.a << " / " << c.b;
}

TEST_F(ModelTest, UnrestrictedSearchPrefersTheHighestBinAndMarksEveryMatch) {
  MODEL* low = load(bundleOf({{"MODE", modelBody("Guard")}}), 2);
  MODEL* high = load(bundleOf({{"MODE", modelBody("GUARD")}}), 5);
  MODEL* same = load(bundleOf({{"MODE", modelBody("guard")}}), 5);  // newer, same bin
  MODEL* other = load(bundleOf({{"MODE", modelBody("dog")}}), 7);
  ASSERT_TRUE(low && high && same && other);
  // Bin 5 beats bin 2, and inside bin 5 the later load wins over high. The second argument is the
  // mark, written to all three matches and not just to the one returned; "dog" in bin 7 stays at
  // 0.
  EXPECT_EQ(modelFind("guard", 2, false, 0), same);  // the newest of the highest bin
  EXPECT_EQ(low->usageMark, 2);
  EXPECT_EQ(high->usageMark, 2);
  EXPECT_EQ(same->usageMark, 2);
  EXPECT_EQ(other->usageMark, 0);
  // With the third argument true, only the bin in the fourth is searched: bin 2 gives low although
  // bin 5 has matches, and bin 9 gives null.
  EXPECT_EQ(modelFind("guard", 4, true, 2), low);
  EXPECT_EQ(modelFind("guard", 4, true, 9), nullptr);
  EXPECT_EQ(modelFind("nobody", 4, false, 0), nullptr);
  // The player's model keeps its mark.
  SCENE_OBJECT player;
  player.model = high;
  gPlayerSceneObject = &player;
  modelFind("GUARD", 6, false, 0);
  EXPECT_EQ(low->usageMark, 6);
  EXPECT_EQ(high->usageMark, 2);
}

TEST_F(ModelTest, ModelsOfBinElevenAreFoundOnlyByARestrictedSearch) {
  // The file is stored under the data folder while modelLoad gets the bare name. The model inside
  // carries the file's name, because it is looked up by that name after the read.
  gFiles["data\\crate.mdl"] = bundleOf({{"MODE", modelBody("crate.mdl")}});
  MODEL* hidden = load(bundleOf({{"MODE", modelBody("crate.mdl")}}), 11);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(modelFind("crate.mdl", 2, false, 11), nullptr);
  EXPECT_EQ(modelFindInBin("crate.mdl", 1, 11, true), hidden);
  EXPECT_EQ(hidden->usageMark, 1);
  // modelLoad does not see it, so the bundle is loaded again.
  MODEL* loaded = modelLoad("crate.mdl", 2, 4);
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(loaded, hidden);
  EXPECT_EQ(loaded->bin, 4);
  EXPECT_EQ(loaded->usageMark, 2);
  EXPECT_EQ(gAllBins[4].count, 1u);
  // Found now: no second load.
  EXPECT_EQ(modelLoad("CRATE.MDL", 6, 9), loaded);
  EXPECT_EQ(loaded->usageMark, 6);
  // The second load asked for bin 9 in different letter case, yet got the model from bin 4. The
  // empty bin 9 shows that nothing was read.
  EXPECT_EQ(gAllBins[9].count, 0u);
  // With false as the last argument a miss returns null; with true it halts the program.
  EXPECT_EQ(modelFindInBin("crate.mdl", 1, 3, false), nullptr);
}

TEST_F(ModelTest, LoadThatYieldsNoModelFailsItsCheck) {
  // The read itself succeeds, but the bundle has no MODE chunk, so there is no model for modelLoad
  // to return.
  gFiles["data\\empty.mdl"] = bundleOf({{"TX24", bytesBody({1, 2, 3})}});
  EXPECT_FATAL(modelLoad("empty.mdl", 2, 4), "modelLoad failed to load empty.mdl");
}

TEST(ModelFindDeath, MissingModelThatMustExistHalts) {
  // The halt ends the process with code 1, so EXPECT_EXIT runs the call in a child process and
  // matches the message against its error output.
  EXPECT_EXIT(modelFindInBin("ghost", 2, 4, true), testing::ExitedWithCode(1), "Cant find: ghost within bin 4");
}

TEST_F(ModelTest, WrittenBodiesPassValidationAndRegister) {
  AnimSpec walk;
  walk.name = "walk";
  // Bone 0 gets two keys, at frames 0 and 10, and bone 3, the last one of the rig, gets a single
  // scale key. Different channel sets give the two tracks different strides.
  walk.tracks = {{0, CHANNEL_ROTATION | CHANNEL_TRANSLATION, 0, {{0}, {10}}}, {3, CHANNEL_SCALE, 0, {{0}}}};
  walk.channels = {{{0, 0, 1}, {0, 5, 2}}};
  walk.groundKeys = {{1.0f, 0, 0, 1, 0}};
  walk.ranges = true;
  LodSpec lod;
  lod.distance = 5;
  lod.opaque = {{}, {}};
  MODEL* m = load(bundleOf({{"MODE", modelBodyFrom(rigged("hero"))}, {"LODY", lodBodyFrom(lod)}, {"ANIM", animBodyFrom(walk)}}));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->boneCount(), 4u);
  EXPECT_EQ(animNames(m->anims), std::vector<std::string>{"walk"});
  // The expected radius is the distance to a corner at 0.5 on each axis: the root of 3 * 0.25,
  // about 0.866.
  EXPECT_FLOAT_EQ(m->boundingRadius, std::sqrt(0.75f));
}

// Each case takes a valid body, breaks one thing in it and names the message that loading must
// stop with. All cases are collected first and run in one loop at the end.
TEST_F(ModelTest, BodiesWithCountsIndicesOrOffsetsOutsideAreRefused) {
  struct Case {
    const char* what;
    const char* id;
    ChunkBody body;
    const char* expect;
  };
  std::vector<Case> cases;
  // A fresh body is built for each case, so one case's damage never reaches the next.
  auto model = [&](const char* what, auto change, const char* expect) {
    ChunkBody b = modelBodyFrom(rigged("hero"));
    change(b);
    cases.push_back({what, "MODE", b, expect});
  };
  // Reads a 32-bit header slot, which holds the offset of an array within the body. Adding 2 to
  // the result gives element 1 of a 16-bit array.
  auto slotOf = [](ChunkBody& b, uint32_t at) { return le::u32(b.w.bytes.data() + at); };
  // Bone 1 gets parent 2. A parent's index must be strictly smaller than its child's, so the next
  // case, where bone 1 is its own parent, is refused as well.
  model("parent after its child", [&](ChunkBody& b) { b.put16(slotOf(b, MODEL_OFF_PARENTS) + 2, 2); },
        "parent does not come before");
  model("parent of itself", [&](ChunkBody& b) { b.put16(slotOf(b, MODEL_OFF_PARENTS) + 2, 1); },
        "parent does not come before");
  // Valid indices run from 0 to 3, so 4 is the first one outside; the mount case below tests the
  // same limit.
  model("mirror past the bones", [&](ChunkBody& b) { b.put16(slotOf(b, MODEL_OFF_MIRRORS) + 2, 4); },
        "mirror bone outside");
  model("mount bone past the bones", [&](ChunkBody& b) { b.put16(slotOf(b, MODEL_OFF_MOUNTS) + 0x20, 4); },
        "mount bone outside");
  model("more bones than the arrays hold", [&](ChunkBody& b) { b.w.bytes[MODEL_OFF_BONE_COUNT] = 200; },
        "not inside its body");
  model("mount count past its array", [&](ChunkBody& b) { b.w.bytes[MODEL_OFF_MOUNT_COUNT] = 100; },
        "mount points not inside");
  model("light records without room", [&](ChunkBody& b) { b.w.bytes[MODEL_OFF_LIGHT_COUNT] = 3; },
        "light records not inside");
  model("unterminated share name", [&](ChunkBody& b) {
    // The slot must be set before the byte is added: the name then starts on the new last byte,
    // inside the body, but has no zero after it.
    b.setSlot(MODEL_OFF_SHARE_NAME, b.size());
    b.w.bytes.push_back('x');
  }, "share name not inside");
  auto lod = [&](const char* what, LodSpec spec, auto change, const char* expect) {
    ChunkBody b = lodBodyFrom(spec);
    change(b);
    cases.push_back({what, "LODY", b, expect});
  };
  LodSpec named;
  named.materials = {"a", "b"};
  named.opaque = {{}};
  lod("section count past the sections", named, [](ChunkBody& b) { b.put16(LOD_OFF_OPAQUE_COUNT, 40); },
      "sections not inside");
  // A default spec has no sections, so a count of 1 refers to an array that does not exist. This
  // is a different failure from an array that is too short.
  lod("sections counted but missing", LodSpec{}, [](ChunkBody& b) { b.put16(LOD_OFF_TRANSPARENT_COUNT, 1); },
      "sections missing");
  lod("material names past the body", named, [](ChunkBody& b) { b.put32(LOD_OFF_MATERIAL_COUNT, 700); },
      "material names not inside");
  // The body ends with the zero that closes the last name; overwriting it lets the name run off
  // the end.
  lod("unterminated material name", named, [](ChunkBody& b) { b.w.bytes.back() = 'z'; },
      "material name not inside");
  // With eventsLast set, ground keys and ranges are left out so that the event run ends the body.
  // Otherwise a run without an end could continue into later data and find something there that
  // looks like one.
  auto anim = [&](const char* what, auto change, const char* expect, bool eventsLast = false) {
    AnimSpec a;
    a.name = "walk";
    a.tracks = {{1, CHANNEL_ROTATION | CHANNEL_SCALE | CHANNEL_TRANSLATION, 0, {{0}, {4}}}};
    a.channels = {{{0, 0, 0}, {0, 3, 0}}};
    if (!eventsLast) a.groundKeys = {{1, 0, 0, 0, 0}};
    a.ranges = !eventsLast;
    ChunkBody b = animBodyFrom(a);
    change(b);
    cases.push_back({what, "ANIM", b, expect});
  };
  auto track = [&](ChunkBody& b) { return slotOf(b, ANIM_OFF_TRACKS); };
  anim("key count past the body", [&](ChunkBody& b) { b.put16(track(b) + 4, 900); }, "keys not inside");
  // All three channels need 28 bytes a key, so a stride of 20 would make keys overlap.
  anim("stride too small for the channels", [&](ChunkBody& b) { b.put16(track(b) + 6, 20); }, "stride too small");
  anim("track count past the body", [&](ChunkBody& b) { b.put16(ANIM_OFF_TRACK_COUNT, 5000); },
       "tracks not inside");
  anim("event run without an end", [&](ChunkBody& b) {
    // Two steps lead to the run: the header slot gives the channel list, and the list's first
    // entry gives the run. Clearing the word 12 bytes in removes what ended it.
    uint32_t run = le::u32(b.w.bytes.data() + slotOf(b, ANIM_OFF_CHANNELS));
    b.put32(run + 12, 0);
  }, "event run not ended", true);
  anim("channel count past the list", [&](ChunkBody& b) { b.put16(ANIM_OFF_CHANNEL_COUNT, 9000); },
       "event channels not inside");
  anim("ground keys past the body", [&](ChunkBody& b) { b.put16(ANIM_OFF_GROUND_COUNT, 500); },
       "ground keys not inside");
  // The flag promises range records while their offset is 0, which must be caught before anything
  // follows the offset.
  anim("ranges asked for but missing", [&](ChunkBody& b) {
    b.put16(ANIM_OFF_FLAGS, ANIM_FLAG_RANGES);
    b.put32(ANIM_OFF_RANGES, 0);
  }, "range records missing");
  anim("root path past the body", [&](ChunkBody& b) { b.w.bytes[ANIM_OFF_PATH_COUNT] = 255; },
       "root path not inside");
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty registry, whatever the refused load before it left behind.
    bundleReset();
    std::vector<std::pair<const char*, ChunkBody>> chunks;
    // LODY and ANIM bodies need a good model ahead of them, or the load would fail for want of one
    // and not for the damage under test.
    if (std::string(c.id) != "MODE") chunks.push_back({"MODE", modelBodyFrom(rigged("hero"))});
    chunks.push_back({c.id, c.body});
    EXPECT_FATAL(load(bundleOf(chunks)), c.expect);
  }
}

// Data starts at byte 4, so an offset of 0 means that the channel is absent. Rotation takes 4
// bytes, scale three 16-bit values and translation three floats aligned to 4. Scale with
// translation: scale fills 4 to 10, translation moves up to 12 and the key ends at 24. Without
// translation the size is not padded, which gives 10 and 14.
TEST(AnimKeys, LayoutsFollowTheChannels) {
  struct Case {
    uint16_t channels;
    uint32_t rotation, scale, translation, size;
  } cases[] = {
      {0, 0, 0, 0, 4},
      {CHANNEL_ROTATION, 4, 0, 0, 8},
      {CHANNEL_SCALE, 0, 4, 0, 10},
      {CHANNEL_TRANSLATION, 0, 0, 4, 16},
      {CHANNEL_ROTATION | CHANNEL_SCALE, 4, 8, 0, 14},
      {CHANNEL_ROTATION | CHANNEL_TRANSLATION, 4, 0, 8, 20},
      {CHANNEL_SCALE | CHANNEL_TRANSLATION, 0, 4, 12, 24},
      {CHANNEL_ROTATION | CHANNEL_SCALE | CHANNEL_TRANSLATION, 4, 8, 16, 28},
  };
  for (const Case& c : cases) {
    ANIM_KEY_LAYOUT k = animKeyLayout(c.channels);
    EXPECT_EQ(k.rotation, c.rotation) << c.channels;
    EXPECT_EQ(k.scale, c.scale) << c.channels;
    EXPECT_EQ(k.translation, c.translation) << c.channels;
    EXPECT_EQ(k.size, c.size) << c.channels;
  }
}

TEST(AnimKeys, WrittenKeysAtOddAddressesKeepTheirLayout) {
  // The writer places keys two bytes past a multiple of 4: the translation still starts at 16.
  AnimSpec a;
  a.name = "k";
  KeySpec key;
  key.frame = 9;
  key.rotation = 0xA5A5A5A5;
  key.scale = {-1024, 512, 2048};
  key.translation = {1.5f, -2.0f, 3.25f};
  // Channel mask 7 is all three channels, so the 28-byte layout applies: rotation at 4, scale at
  // 8, translation at 16.
  a.tracks = {{0, 7, 0, {key}}};
  ChunkBody b = animBodyFrom(a);
  const uint8_t* body = b.w.bytes.data();
  uint32_t keys = le::u32(body + le::u32(body + ANIM_OFF_TRACKS) + ANIM_TRACK_OFF_KEYS);
  EXPECT_EQ(keys % 4, 2u);
  EXPECT_EQ(le::u16(body + keys), 9);
  EXPECT_EQ(le::u32(body + keys + 4), 0xA5A5A5A5u);
  EXPECT_EQ(int16_t(le::u16(body + keys + 8)), -1024);
  EXPECT_EQ(int16_t(le::u16(body + keys + 12)), 2048);
  // The 16 counts from the start of the key and not from an aligned address. As the keys begin at
  // 2 modulo 4, so does this float, and code reading keys must not assume alignment.
  EXPECT_EQ(le::f32(body + keys + 16), 1.5f);
  EXPECT_EQ(le::f32(body + keys + 24), 3.25f);
  EXPECT_EQ(animValidateBody(body, b.size()), nullptr);
}

// For a and b the full angle is pi * (1 - n / 1024), and for c it is pi * (1 - n / 512), so 1024,
// 1024, 512 means no turn. For example, a = 512 gives a quarter turn and x = -sin(45 degrees).
// Turns by a and c come out negative in x and z, while b comes out positive in y; swapping a sign
// would mirror the animation.
TEST(AnimKeys, PackedRotationsUnpackToTheirQuaternions) {
  const float h = std::sqrt(0.5f);
  struct Case {
    const char* what;
    uint32_t a, b, c;
    float x, y, z, w;
  } cases[] = {
      {"identity", 1024, 1024, 512, 0, 0, 0, 1},
      {"half turn by a", 0, 1024, 512, -1, 0, 0, 0},
      {"half turn by b", 1024, 0, 512, 0, 1, 0, 0},
      {"half turn by c", 1024, 1024, 0, 0, 0, -1, 0},
      {"quarter turn by a", 512, 1024, 512, -h, 0, 0, h},
      {"quarter turn by b", 1024, 512, 512, 0, h, 0, h},
      {"quarter turn by c", 1024, 1024, 256, 0, 0, -h, h},
      {"negative quarter turn by a", 1536, 1024, 512, h, 0, 0, h},
  };
  for (const Case& c : cases) {
    xmathQuaternion q = animUnpackRotation(packRotation(c.a, c.b, c.c));
    EXPECT_NEAR(q.x, c.x, 1e-6) << c.what;
    EXPECT_NEAR(q.y, c.y, 1e-6) << c.what;
    EXPECT_NEAR(q.z, c.z, 1e-6) << c.what;
    EXPECT_NEAR(q.w, c.w, 1e-6) << c.what;
  }
  // Entries 0, 1024 and 2047 of the half-angle table: full angles pi, 0 and -pi + pi/1024.
  EXPECT_NEAR(gAnimHalfAngles[0][0], 0.0f, 1e-7);
  EXPECT_NEAR(gAnimHalfAngles[0][1], 1.0f, 1e-7);
  EXPECT_NEAR(gAnimHalfAngles[1024][0], 1.0f, 1e-7);
  EXPECT_NEAR(gAnimHalfAngles[1024][1], 0.0f, 1e-7);
  // Column 0 is the cosine and column 1 the sine of half the angle, so atan2 times 2 gives the
  // full angle back.
  EXPECT_NEAR(std::atan2(gAnimHalfAngles[2047][1], gAnimHalfAngles[2047][0]) * 2, -M_PI + M_PI / 1024, 1e-6);
  // Every packing is a unit quaternion.
  for (uint32_t p = 0; p < 0xFFFFFFFFu - 0x01234567u; p += 0x01234567u) {
    // The loop bound stops one step short of the 32-bit limit, so p cannot wrap round and loop
    // forever. That makes 225 packings spread over the whole range.
    xmathQuaternion q = animUnpackRotation(p);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5) << p;
  }
}

TEST_F(ModelTest, AnimationFileReplacesIdsAndReturnsTheLastRead) {
  MODEL* m = load(bundleOf({{"MODE", modelBodyFrom(rigged("hero"))}, {"ANIM", animBody("idle")}}));
  ASSERT_NE(m, nullptr);
  std::vector<AnimSpec> specs(3);
  for (int i = 0; i < 3; ++i) {
    specs[i].name = "take" + std::to_string(i);
    specs[i].id = uint16_t(20 + i);
    specs[i].flags = ANIM_FLAG_BUNDLE | 0x1;  // whatever the file says, it is not the bundle's
    specs[i].tracks = {{uint16_t(i), CHANNEL_ROTATION, 0, {{0, 0, 0, packRotation(1024, 1024, 512)}}}};
  }
  std::vector<uint8_t> file = animationFile(specs);
  uint64_t before = gAnimationMemory;
  ANIMATION* last = modelReadAnimations(m, file.data(), uint32_t(file.size()), 7, "a.ani");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last, m->anims);
  EXPECT_STREQ(last->name, "take2");
  // Every read puts its animation in front, so the file's order is reversed and the bundle's
  // "idle" ends up last.
  EXPECT_EQ(animNames(m->anims), (std::vector<std::string>{"take2", "take1", "take0", "idle"}));
  // The loop stops before the last node, "idle", which came with the bundle and keeps its own id
  // and flags.
  for (ANIMATION* a = m->anims; a != nullptr && a->next; a = a->next) {
    EXPECT_EQ(a->id(), 7);
    EXPECT_EQ(a->flags, 0x1);
  }
  EXPECT_GT(gAnimationMemory, before);
  // With -1 the ids stay; discarding the model frees what the file brought (ASan watches).
  ANIMATION* kept = modelReadAnimations(m, file.data(), uint32_t(file.size()), -1, "a.ani");
  // The last spec was written with id 20 + 2, and -1 leaves it alone.
  EXPECT_EQ(kept->id(), 22);
  EXPECT_EQ(modelReadAnimations(m, file.data(), 10, 7, "short.ani"), nullptr);  // no whole header
  modelDiscard(m);
  // The model can still be read here: discarding empties it and takes it off the list but does not
  // release the MODEL itself.
  EXPECT_EQ(m->anims, nullptr);
}

TEST_F(ModelTest, AnimationAndShadowFilesRefuseWhatDoesNotBelong) {
  MODEL* m = load(bundleOf({{"MODE", modelBodyFrom(rigged("hero"))}}));
  ASSERT_NE(m, nullptr);
  AnimSpec a;
  a.name = "x";
  // Version 61 is refused for animations, as is 60 for shadows further down. The file's name
  // appears in the message.
  std::vector<uint8_t> old = animationFile({a}, 61);
  EXPECT_FATAL(modelReadAnimations(m, old.data(), uint32_t(old.size()), -1, "old.ani"), "Out of date file: old.ani");
  std::vector<uint8_t> mixed = shadowFile({LodSpec{}});
  EXPECT_FATAL(modelReadAnimations(m, mixed.data(), uint32_t(mixed.size()), -1, "m.ani"),
               "Non-Animation Chunk in Animation File!");
  std::vector<uint8_t> anims = animationFile({a});
  EXPECT_FATAL(modelReadShadows(m, anims.data(), uint32_t(anims.size()), "data\\s.shd"),
               "Non-shadow Chunk in Shadow File!");
  std::vector<uint8_t> oldShadow = shadowFile({LodSpec{}}, 60);
  EXPECT_FATAL(modelReadShadows(m, oldShadow.data(), uint32_t(oldShadow.size()), "data\\s.shd"),
               "Out of date file: data\\s.shd");
  // The shadow file is a good one here, so only the null model can cause the refusal.
  EXPECT_FATAL(modelReadShadows(nullptr, mixed.data(), uint32_t(mixed.size()), "data\\s.shd"),
               "MODEL chunk must come before SHADOW chunk!!!");
  // A body whose keys run outside is refused before anything is linked.
  ChunkBody bad = animBodyFrom(a);
  // The count claims three tracks although the spec has none.
  bad.put16(ANIM_OFF_TRACK_COUNT, 3);
  ChunkStream s;
  // Version 62 passes the version check, so the body check is what stops this file.
  s.relocChunk("ANIM", bad, 62, 1);
  s.term();
  EXPECT_FATAL(modelReadAnimations(m, s.bytes().data(), uint32_t(s.bytes().size()), -1, "bad.ani"),
               "tracks not inside");
  EXPECT_EQ(m->anims, nullptr);
}

TEST_F(ModelTest, ShadowFileWithSeveralChunksKeepsTheLast) {
  MODEL* m = load(bundleOf({{"MODE", modelBodyFrom(rigged("hero"))}}));
  ASSERT_NE(m, nullptr);
  LodSpec first, second;
  first.distance = 1.0f;
  second.distance = 2.0f;
  second.opaque = {{}};
  std::vector<uint8_t> file = shadowFile({first, second});
  modelReadShadows(m, file.data(), uint32_t(file.size()), "data\\hero.shd");
  ASSERT_NE(m->shadow, nullptr);
  EXPECT_EQ(m->shadow->switchDistance, 2.0f);
  // The shadow in use is the very object held by fileShadow, the owning pointer. Replacing the
  // owner without updating shadow would leave it dangling.
  EXPECT_EQ(m->shadow, m->fileShadow.get());
  // Reading again replaces it; the earlier shadows are freed (ASan reports a leak otherwise).
  modelReadShadows(m, file.data(), uint32_t(file.size()), "data\\hero.shd");
  EXPECT_EQ(m->shadow->switchDistance, 2.0f);
}

TEST_F(ModelTest, DiscardingRefusesModelsInUseAndTakesLinkedModelsAlong) {
  AnimSpec own;
  own.name = "linked_anim";
  MODEL* hero = load(bundleOf({{"MODE", modelBodyFrom(rigged("hero"))},
                               {"ANIM", animBody("walk")},
                               {"MODE", modelBody("cape", MODEL_FLAG_LINKED)},
                               {"MODE", modelBody("sword")}}));
  ASSERT_NE(hero, nullptr);
  // The newest model heads the list, so sword comes first and hero second. The linked cape is not
  // in the list at all; it is reached through hero->linked.
  MODEL* sword = gModelHead;
  hero = sword->next;
  ASSERT_STREQ(hero->name, "hero");
  MODEL* cape = hero->linked;
  ASSERT_NE(cape, nullptr);
  // The linked model keeps an animation of its own that its parent's discard leaves alone.
  ANIMATION extra;
  extra.name = "flap";
  extra.flags = ANIM_FLAG_BUNDLE;
  cape->anims = &extra;
  hero->userCount = 2;
  EXPECT_FATAL(modelDiscard(hero), "Still has objects referencing it - ref count 2");
  EXPECT_EQ(hero->next, nullptr);  // still registered (last of the list)
  // Hero still has two users, so it is passed over; only sword, with none, goes.
  modelDiscardUnused();            // takes the sword only
  EXPECT_EQ(gModelHead, hero);
  hero->userCount = 0;
  EXPECT_EQ(modelDiscard(hero), nullptr);
  EXPECT_EQ(gModelHead, nullptr);
  EXPECT_EQ(hero->anims, nullptr);
  EXPECT_EQ(cape->anims, &extra);
  cape->anims = nullptr;
}

TEST_F(ModelTest, DiscardingAnAnimationInUseFails) {
  MODEL* m = load(bundleOf({{"MODE", modelBody("hero")}, {"ANIM", animBody("walk")}}));
  ASSERT_NE(m, nullptr);
  m->anims->userCount = 1;
  EXPECT_FATAL(modelDiscardAnimation(m, m->anims), "Can't discard animation! Still running on some objects!");
  // Left at 1, the animation would count as in use and any later discard would fail too.
  m->anims->userCount = 0;
}

TEST_F(ModelTest, BonesAreFoundByTheirIds) {
  MODEL* m = load(bundleOf({{"MODE", modelBodyFrom(rigged("hero"))}}));
  ASSERT_NE(m, nullptr);
  struct Case {
    uint32_t id;
    int32_t index;
  } cases[] = {{100, 0}, {200, 1}, {300, 2}, {400, 3}, {500, -1}, {0, -1}};
  // Ids that no bone has give -1, and so does 0, which is not taken to mean the root.
  for (const Case& c : cases) EXPECT_EQ(modelFindBoneIndex(m, c.id), c.index) << c.id;
  EXPECT_EQ(modelGetBoneId(m, 2), 300u);
  // A bad index halts, unlike an unknown id: with four bones, 4 is the first index outside.
  EXPECT_FATAL(modelGetBoneId(m, 4), "outside the model's bones");
  MODEL* bare = load(bundleOf({{"MODE", modelBody("bare")}}), 4);
  EXPECT_EQ(modelFindBoneIndex(bare, 100), -1);
}

TEST_F(ModelTest, JointRangesCoverEveryRotationKey) {
  MODEL* m = load(bundleOf({{"MODE", modelBodyFrom(rigged("hero"))}}));
  ASSERT_NE(m, nullptr);
  AnimSpec a;
  a.name = "twist";
  a.flags = ANIM_FLAG_RANGES;
  a.ranges = true;
  // Turns about z (the twist axis) of 0, +90 and -90 degrees on bone 1; bone 2 has scale only.
  a.tracks = {{1, CHANNEL_ROTATION, 0,
               {{0, 0, 0, packRotation(1024, 1024, 512)},
                {1, 0, 0, packRotation(1024, 1024, 256)},
                {2, 0, 0, packRotation(1024, 1024, 768)}}},
              {2, CHANNEL_SCALE, 0, {{0}}}};
  std::vector<uint8_t> file = animationFile({a});
  ANIMATION* anim = modelReadAnimations(m, file.data(), uint32_t(file.size()), -1, "t.ani");
  ASSERT_NE(anim, nullptr);
  animComputeJointRanges(m, anim);
  // A range record holds three lows at bytes 0, 4 and 8 and three highs at 12, 16 and 20. The
  // first two of each are swing and the third is twist.
  const uint8_t* r = anim->body + le::u32(anim->body + ANIM_OFF_RANGES);
  for (int c = 0; c < 2; ++c) {  // no swing
    EXPECT_NEAR(le::f32(r + 4 * c), 0.0f, 1e-5);
    EXPECT_NEAR(le::f32(r + 12 + 4 * c), 0.0f, 1e-5);
  }
  EXPECT_NEAR(std::fabs(le::f32(r + 8)), M_PI / 2, 1e-4);  // twist spans -90 to +90
  EXPECT_NEAR(le::f32(r + 20), M_PI / 2, 1e-4);
  EXPECT_NEAR(le::f32(r + 8), -M_PI / 2, 1e-4);
  // Records follow the order of the tracks and not the bone index, so bone 2's record is the
  // second. All six of its values are NaN, which has to be tested with isnan because NaN never
  // compares equal.
  for (int c = 0; c < 6; ++c) EXPECT_TRUE(std::isnan(le::f32(r + ANIM_RANGE_SIZE + 4 * c)));  // no rotation keys
}
