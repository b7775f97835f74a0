// Particle definitions: curve sampling, the UV tables, registration through the bundle loader
// (newest first, sprites resolved along the tree, unknown sprites), and the refusal of damaged
// chunks, each reached by a writer fixture with one field damaged.
#include <cmath>
#include <functional>

#include "core/platform/vyx/plat.h"
#include "core/ranrot.h"
#include "psys/ParticleManager.h"
#include "psys_fixture.h"
#include "support/fatal.h"
#include "support/particle_bundles.h"

using namespace toollib;
using psys_test::plainDef;
using psys_test::PsysTest;

namespace {

// Builds a graph curve (mode 0) straight in memory, with no chunk or decoder in between, so the
// sampling test depends on nothing but curve_sample. Points are pairs of t and a value from 0 to
// 1, and the caller gives them in rising t. No bounds check guards c.points, so callers must stay
// within the 16 points a curve can hold.
ParticleCurve graph(std::vector<std::pair<float, float>> points, float minimum, float maximum, float period = 0) {
  ParticleCurve c;
  c.mode = 0;
  c.count = uint32_t(points.size());
  for (size_t i = 0; i < points.size(); ++i) c.points[i] = {points[i].first, points[i].second};
  c.minimum = minimum;
  c.maximum = maximum;
  c.period = period;
  return c;
}

TEST(CurveSample, GivesTheValueOfEachModeAndSegment) {
  // A graph's point value is a fraction of the way from minimum to maximum: at t = 0.5 this line
  // gives 2 + 0.5 * (4 - 2) = 3. From the last point on, the sample is a plain 0, not the maximum
  // and not the minimum.
  const ParticleCurve line = graph({{0.0f, 0.0f}, {1.0f, 1.0f}}, 2, 4);
  // With a period the curve ignores the t passed in and makes its own from time, running
  // downwards: time 15 gives 1 - 15 / 60 = 0.75 and so 2 + 0.75 * 2 = 3.5. Time 75 wraps to 15,
  // and time 0 lands on t = 1, the last point, which reads as 0.
  const ParticleCurve cyclic = graph({{0.0f, 0.0f}, {1.0f, 1.0f}}, 2, 4, 60);
  // Two points at one t (0.5): before them the later point's value, at them the next segment.
  const ParticleCurve step = graph({{0.5f, 0.2f}, {0.5f, 0.8f}, {1.0f, 1.0f}}, 0, 10);
  // Both copies keep the line's points and range, which shows that the mode decides: mode 1 gives
  // 0 although the minimum is 2, and mode 2 gives the maximum, 4, whatever t is.
  ParticleCurve zero = line, constant = line;
  zero.mode = 1;
  constant.mode = 2;
  struct Case {
    const char* what;
    const ParticleCurve* curve;
    float time, t, value;
  } cases[] = {
      {"period 0 at 0.5", &line, 0, 0.5f, 3.0f},
      {"period 0 at the last point", &line, 0, 1.0f, 0.0f},
      {"period 0 past the last point", &line, 0, 1.5f, 0.0f},
      {"period 60 at time 15 reads t = 0.75", &cyclic, 15, 0.0f, 3.5f},
      {"period 60 at time 75 reads t = 0.75 again", &cyclic, 75, 0.0f, 3.5f},
      {"period 60 at time 0 reads t = 1", &cyclic, 0, 0.3f, 0.0f},
      {"two points at one t, before them", &step, 0, 0.2f, 8.0f},
      {"two points at one t, at them", &step, 0, 0.5f, 8.0f},
      {"mode 1", &zero, 0, 0.5f, 0.0f},
      {"mode 2", &constant, 0, 0.5f, 4.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(curve_sample(c.curve, c.time, c.t), c.value) << c.what;
  ranrot_seed(0);  // as the start-up seeds it
  ParticleCurve random = line;
  random.mode = 3;
  // The range is very narrow on purpose: only about 840 floats lie between 1 and 1.0001, so a
  // random value that rounds up to the maximum is likely to show within 2000 draws. The maximum
  // itself is excluded, as the EXPECT_LT below demands.
  random.minimum = 1;
  random.maximum = 1.0001f;
  bool varied = false;
  float first = curve_sample(&random, 0, 0);
  for (int i = 0; i < 2000; ++i) {
    const float v = curve_sample(&random, 0, 0);
    EXPECT_GE(v, 1.0f);
    EXPECT_LT(v, 1.0001f);
    varied = varied || v != first;
  }
  // The range checks alone would pass for a curve that kept returning its minimum, so at least one
  // draw has to differ from the first.
  EXPECT_TRUE(varied);
}

// The pairs of frame f of a table of n pairs a frame.
std::vector<float> frame(const std::vector<float>& uvs, size_t f, size_t n) {
  // Each pair is two floats, so frame f begins at float f * n * 2: frame 5 of a four-pair table is
  // floats 40 to 47, and of a six-pair table floats 60 to 71. The caller checks the table's size
  // first, since nothing here guards the range.
  return std::vector<float>(uvs.begin() + long(f * n * 2), uvs.begin() + long((f + 1) * n * 2));
}

// Registers one grid of 2 rows and 4 columns in three forms, as a quad, as render kind 6 and as a
// flare, and compares the same frame in each. The corner values agree between the forms; what
// differs is the number of pairs and their order.
TEST_F(PsysTest, UvTablesStepThroughTheGridHalfATexelIn) {
  PsysDefDesc quads = plainDef("quads");
  quads.rows = 2;
  quads.cols = 4;
  PsysDefDesc strip = quads;
  strip.name = "strip";
  strip.renderKind = 6;
  PsysFlareDesc flare;
  flare.sprite = "spark";
  flare.rows = 2;
  flare.cols = 4;
  strip.flares = {flare};
  const PSYSDEF* q = registerOne(quads);
  const PSYSDEF* s = registerOne(strip);
  ASSERT_NE(q, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(q->spriteIndex, 3);
  EXPECT_EQ(q->frameCount, 8);
  ASSERT_EQ(q->uvs.size(), 8u * 4 * 2);
  // Frame 5: column 1, row 1 of a 64 x 32 sprite.
  const float uL = 0.25f + 1.0f / 128, vT = 0.5f + 1.0f / 64;
  // The inset is taken from both sides, so the cell shrinks by two half texels each way. In
  // numbers, u runs from 0.2578125 to 0.4921875 and v from 0.515625 to 0.984375. The middle column
  // sits at u = 0.375.
  const float uR = uL + 0.25f - 2.0f / 128, vB = vT + 0.5f - 2.0f / 64, uM = (uL + uR) / 2;
  const std::vector<float> quad = frame(q->uvs, 5, 4);
  // The four corners go round the cell: top left, top right, bottom right, bottom left.
  const float wantQuad[] = {uL, vT, uR, vT, uR, vB, uL, vB};
  for (size_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(quad[i], wantQuad[i]) << i;
  ASSERT_EQ(s->uvs.size(), 8u * 6 * 2);
  const std::vector<float> six = frame(s->uvs, 5, 6);
  // Render kind 6 has six pairs a frame, taken as top and bottom at the left edge, the middle and
  // the right edge, which is the order a triangle strip of two quads needs.
  const float wantStrip[] = {uL, vT, uL, vB, uM, vT, uM, vB, uR, vT, uR, vB};
  for (size_t i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(six[i], wantStrip[i]) << i;
  ASSERT_NE(s->flares, nullptr);
  EXPECT_EQ(s->flares->spriteIndex, 3);
  ASSERT_EQ(s->flares->uvs.size(), 8u * 4 * 2);
  const std::vector<float> flareFrame = frame(s->flares->uvs, 5, 4);
  // A flare has four pairs like the quad, but its last two are swapped: the order is that of a
  // strip, left then right along the top and then along the bottom.
  const float wantFlare[] = {uL, vT, uR, vT, uL, vB, uR, vB};
  for (size_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(flareFrame[i], wantFlare[i]) << i;
}

// Lookup ignores case and stops at the first match from the head of the list, and registration
// adds at the head. The later chunk of the bundle therefore hides the earlier one, which stays
// linked behind it. The two sizeX values tell the records apart by content as well as by name.
TEST_F(PsysTest, TheNewestOfTwoNamesDifferingInCaseIsFound) {
  PsysDefDesc older = plainDef("Dust");
  older.sizeX = 1;
  PsysDefDesc newer = plainDef("DUST");
  newer.sizeX = 2;
  PsysChunk a = writePsys(older), b = writePsys(newer);
  loadChunks({&a.body, &b.body});
  const PSYSDEF* found = particlemgr_find_def("dust");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "DUST");
  EXPECT_EQ(found->sizeX, 2.0f);
  EXPECT_EQ(particlemgr_first_def(), found);
  ASSERT_NE(found->next, nullptr);
  EXPECT_EQ(found->next->name, "Dust");
  EXPECT_EQ(found->next->prev, found);
  EXPECT_EQ(found->prev, nullptr);
}

// The tree uses each kind of link, and its sprite names differ in case from the set's, so one
// registration shows that sprites are resolved for every linked record and not just for the root.
TEST_F(PsysTest, ChainsResolveTheirSpritesAndAnUnknownSpriteIsReported) {
  auto death = std::make_shared<PsysDefDesc>(plainDef("death", "smoke"));
  auto child = std::make_shared<PsysDefDesc>(plainDef("child", "spark"));
  auto grandSibling = std::make_shared<PsysDefDesc>(plainDef("sibling2", "nosuchsprite"));
  auto sibling = std::make_shared<PsysDefDesc>(plainDef("sibling", "SMOKE"));
  sibling->sibling = grandSibling;
  child->death = death;  // one description reached twice is one record
  PsysDefDesc root = plainDef("root", "Spark");
  root.death = death;
  root.child = child;
  root.sibling = sibling;
  gPsysLoadingSet = 0;
  const PSYSDEF* r = registerOne(root);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->death && r->child && r->sibling && r->sibling->sibling);
  // Compares pointers, not contents: the shared record must be decoded once and linked from both
  // places.
  EXPECT_EQ(r->child->death, r->death);
  EXPECT_EQ(r->spriteIndex, 3);
  EXPECT_EQ(r->death->spriteIndex, 7);
  EXPECT_EQ(r->child->spriteIndex, 3);  // the first match, not the later "SPARK"
  EXPECT_EQ(r->sibling->spriteIndex, 7);
  const PSYSDEF* lost = r->sibling->sibling;
  // An unknown sprite does not refuse the chunk. The record is kept with no UV table and a single
  // frame, and the complaint comes only when psysdefCheckSprite is asked about that record.
  EXPECT_EQ(lost->spriteIndex, PSYS_SPRITE_NONE);
  EXPECT_TRUE(lost->uvs.empty());
  EXPECT_EQ(lost->frameCount, 1);
  EXPECT_EQ(lost->spriteName, "nosuchsprite");  // the name stays whole
  // The check covers just the record it is given: the root passes although a definition further
  // along its sibling links has no sprite.
  EXPECT_TRUE(psysdefCheckSprite(r));
  EXPECT_FATAL(psysdefCheckSprite(lost), "Psys sibling2 references unknown sprite ????chsprite");
  // Only the root is registered by name.
  EXPECT_EQ(particlemgr_find_def("child"), nullptr);
  EXPECT_EQ(particlemgr_find_def("root"), r);
  // The stored sprite name is untouched by the fix-up.
  EXPECT_STREQ(reinterpret_cast<const char*>(gChunkTable[0].body + psysoff::sprite), "Spark");
}

// The second entry in the stream refers back to chunk k instead of carrying a body of its own.
// Reading it must not register the definition again, or the list would hold two records with one
// name.
TEST_F(PsysTest, ARepeatedChunkRegistersOnce) {
  PsysChunk c = writePsys(plainDef("once"));
  ChunkStream s;
  const int32_t k = s.chunk("PSYS", c.body);
  s.reference("PSYS", k);
  s.term();
  load(s.bytes());
  ASSERT_NE(particlemgr_first_def(), nullptr);
  EXPECT_EQ(particlemgr_first_def()->next, nullptr);
}

// ---- refusals ----

using Damage = std::function<void(PsysChunk&)>;
// An acceptable definition with something for each damage to hit: two actions, a system curve, two
// flares and a sibling. In the written chunk, defs[0] is this definition and defs[1] is "victim2".
// Removing any of these parts leaves some rows below pointing at records that do not exist.
PsysDefDesc refusalBase() {
  PsysDefDesc d = plainDef("victim");
  PsysActionDesc push;
  push.type = 3;
  push.f32(0x04, 1).f32(0x08, 1).f32(0x0c, 1);
  PsysActionDesc wind;
  wind.type = 13;
  // Each channel takes 16 bytes, and its second value is the octave count, 2 here. The wind row
  // below reaches the middle one at 68 + 0x1c + 4, as an action record is 68 bytes and wind is the
  // second action.
  wind.f32(0x04, 5).channel(0x0c, {0, 2, 1, 1}).channel(0x1c, {0, 2, 1, 1}).channel(0x2c, {0, 2, 1, 1});
  d.actions = {push, wind};
  d.systemCurves = {{psysGraph({{0.0f, 1.0f}, {1.0f, 0.0f}}, 0, 1), 1}};
  PsysFlareDesc f;
  f.sprite = "smoke";
  // Two records are needed, so that the flare cycle can link the second back to the first.
  d.flares = {f, f};
  d.sibling = std::make_shared<PsysDefDesc>(plainDef("victim2"));
  return d;
}
// Overwrites a whole name field with one nonzero byte, which leaves no terminator inside it. The
// range must lie within the body; it is not checked.
void fill(PsysChunk& c, uint32_t at, uint32_t n, uint8_t byte) {
  std::fill_n(c.body.w.bytes.begin() + at, n, byte);
}
// Makes length definitions in all, the root included, joined by sibling links: chain(8) is the
// longest accepted and chain(9) the shortest refused. A length of 0 still gives the root.
PsysDefDesc chain(uint32_t length) {
  PsysDefDesc root = plainDef("chain");
  PsysDefDesc* at = &root;
  for (uint32_t i = 1; i < length; ++i) {
    at->sibling = std::make_shared<PsysDefDesc>(plainDef("link"));
    at = at->sibling.get();
  }
  return root;
}

// Each row breaks one rule in an otherwise acceptable chunk and expects a reason that fits that
// rule. Together the rows pin the decoder's limits, so a changed limit or a reworded message needs
// its row changed too.
TEST_F(PsysTest, EachDamagedFieldRefusesTheWholeChunk) {
  const float nan = std::nanf("");
  // A row builds its definition afresh through make, so no damage carries over to the next. A null
  // damage means the description itself breaks the limit. The reason is only a part of the logged
  // text, enough to tell this refusal from the others.
  struct Case {
    const char* what;
    std::function<PsysDefDesc()> make;
    Damage damage;
    const char* reason;
  } cases[] = {
      {"short chunk", refusalBase, [](PsysChunk& c) { c.body.w.bytes.resize(2000); c.body.fixups.clear(); },
       "fewer than the 2184"},
      {"pointer not listed", [] { return plainDef("victim"); }, [](PsysChunk& c) { c.body.put32(psysoff::actions, 8); },
       "fix-up list does not name it"},
      {"pointer not aligned", refusalBase,
       [](PsysChunk& c) { c.body.put32(psysoff::uvs, c.defs[0].uvs + 2); }, "not 4-aligned"},
      {"records past the chunk", refusalBase, [](PsysChunk& c) { c.body.put32(psysoff::actionCount, 1000); },
       "runs past the chunk"},
      {"negative count", refusalBase, [](PsysChunk& c) { c.body.put32(psysoff::curveCount, 0xFFFFFFFFu); },
       "-1 system curves"},
      {"count without array", [] { return plainDef("victim"); },
       [](PsysChunk& c) { c.body.put32(psysoff::actionCount, 2); }, "no action array"},
      {"cycle", refusalBase, [](PsysChunk& c) { c.body.setSlot(c.defs[1].at + psysoff::death, 0); },
       "leads back to itself"},
      {"nine deep", [] { return chain(9); }, nullptr, "more than 8 deep"},
      {"flare cycle", refusalBase,
       [](PsysChunk& c) { c.body.setSlot(c.defs[0].flares[1] + psysoff::flareNext, c.defs[0].flares[0]); },
       "comes back"},
      {"nine flares",
       [] {
         PsysDefDesc d = plainDef("victim");
         // The flares are left at their defaults, because only their number matters here; eight
         // such flares are accepted in a later test.
         d.flares.resize(9);
         return d;
       },
       nullptr, "more than 8 records"},
      {"name unterminated", refusalBase, [](PsysChunk& c) { fill(c, psysoff::name, 32, 'n'); }, "name at 0x0"},
      {"sprite name unterminated", refusalBase, [](PsysChunk& c) { fill(c, psysoff::sprite, 64, 's'); },
       "sprite name"},
      {"flare sprite name unterminated", refusalBase,
       [](PsysChunk& c) { fill(c, c.defs[0].flares[1] + psysoff::flareSprite, 32, 'f'); }, "flare's sprite name"},
      {"shape 8", refusalBase, [](PsysChunk& c) { c.body.put32(psysoff::shape, 8); }, "emitter shape 8"},
      {"render kind 7", refusalBase, [](PsysChunk& c) { c.body.put32(psysoff::renderKind, 7); }, "render kind 7"},
      {"colour mode 3", refusalBase, [](PsysChunk& c) { c.body.put32(psysoff::colourMode, 3); }, "colour mode 3"},
      {"flare colour mode 3", refusalBase,
       [](PsysChunk& c) { c.body.put32(c.defs[0].flares[0] + psysoff::flareColourMode, 3); }, "colour mode 3"},
      {"curve mode 4", refusalBase, [](PsysChunk& c) { c.body.put32(psysoff::size, 4); }, "mode 4"},
      {"action interval 16", refusalBase, [](PsysChunk& c) { c.body.put32(psysoff::actionInterval, 16); },
       "action interval 16"},
      {"system-curve target 0", refusalBase,
       [](PsysChunk& c) { c.body.put32(c.defs[0].systemCurves + 148, 0); }, "target 0"},
      {"system-curve target 6", refusalBase,
       [](PsysChunk& c) { c.body.put32(c.defs[0].systemCurves + 148, 6); }, "target 6"},
      {"17 curve points", refusalBase, [](PsysChunk& c) { c.body.put32(psysoff::size + 4, 17); }, "17 points"},
      {"t going back", refusalBase,
       [](PsysChunk& c) {
         // A curve holds its mode, its count and then points of 8 bytes each, so +8 and +16 are
         // the t of the first two points. Both 0.6 and 0.5 lie within 0 to 1, which leaves their
         // order as the only fault.
         c.body.putf(psysoff::size + 8, 0.6f);  // the first point moves past the second
         c.body.putf(psysoff::size + 16, 0.5f);
       },
       "goes back in t"},
      {"t outside 0 to 1", refusalBase, [](PsysChunk& c) { c.body.putf(psysoff::size + 8 + 8, 1.5f); },
       "outside 0 to 1"},
      {"no rows", refusalBase, [](PsysChunk& c) { c.body.put16(psysoff::rows, 0); }, "0 rows"},
      {"negative columns", refusalBase, [](PsysChunk& c) { c.body.put16(psysoff::cols, 0xFFFF); }, "-1 columns"},
      {"272 frames", refusalBase,
       [](PsysChunk& c) {
         // The reason names the product, 16 * 17 = 272, so it is the number of frames that is
         // limited here.
         c.body.put16(psysoff::rows, 16);
         c.body.put16(psysoff::cols, 17);
       },
       "272 frames"},
      {"4097 particles", refusalBase, [](PsysChunk& c) { c.body.put32(psysoff::maxParticles, 4097); },
       "4097 particles"},
      {"17 octaves", refusalBase, [](PsysChunk& c) { c.body.put32(psysoff::wobble + 16 * 2 + 4, 17); },
       "17 octaves"},
      {"17 octaves in a wind action", refusalBase,
       [](PsysChunk& c) { c.body.put32(c.defs[0].actions + 68 + 0x1c + 4, 17); }, "17 octaves"},
      {"negative emission time", refusalBase, [](PsysChunk& c) { c.body.putf(psysoff::emissionTime, -1); },
       "negative emission time"},
      {"negative life", refusalBase, [](PsysChunk& c) { c.body.put32(psysoff::life, 0xFFFFFFF0u); },
       "negative emission time or life"},
      {"negative period", refusalBase, [](PsysChunk& c) { c.body.putf(psysoff::size + 0x88, -60); },
       "negative period"},
      {"pre-warm without a step", refusalBase,
       [](PsysChunk& c) { c.body.put32(psysoff::flags, 0x00040000); }, "pre-warmed with a step of 0"},
      {"speed not a number", refusalBase, [nan](PsysChunk& c) { c.body.putf(psysoff::speed, nan); }, "not finite"},
      {"curve point infinite", refusalBase,
       [](PsysChunk& c) { c.body.putf(psysoff::size + 12, INFINITY); }, "not finite"},
      {"action parameter not a number", refusalBase,
       [nan](PsysChunk& c) { c.body.putf(c.defs[0].actions + 8, nan); }, "not finite"},
      {"damage in a sibling", refusalBase, [](PsysChunk& c) { c.body.put32(c.defs[1].at + psysoff::shape, 9); },
       "emitter shape 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous row left its "bystander" registered; without this, the check below that the
    // list holds one definition would fail from the second row on.
    particlemgr_forget_defs();
    PsysChunk chunk = writePsys(c.make());
    // Undamaged, the fixture is accepted (the rows without a damage are too long as written).
    if (c.damage) {
      std::string why;
      // This has to run before the damage. It proves the chunk decodes as written, so the refusal
      // that follows comes from the damaged field and not from a mistake in the fixture.
      ASSERT_NE(psysdefDecode(chunk.body.w.bytes.data(), chunk.body.size(),
                              reinterpret_cast<const uint8_t*>(chunk.body.fixups.data()),
                              uint32_t(chunk.body.fixups.size()), &why),
                nullptr)
          << why;
      c.damage(chunk);
    }
    PsysChunk good = writePsys(plainDef("bystander"));
    // The damaged chunk goes first, so finding "bystander" shows that the loader went on to the
    // next chunk after the refusal.
    loadChunks({&chunk.body, &good.body});
    // Nothing of the damaged chunk is registered, the load goes on, and the reason is logged.
    ASSERT_NE(particlemgr_first_def(), nullptr);
    EXPECT_EQ(particlemgr_first_def()->name, "bystander");
    EXPECT_EQ(particlemgr_first_def()->next, nullptr);
    const std::string logged = gDebugText;
    EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
    // Drops the loaded bundle, so the next row starts from an empty loader.
    bundleReset();
  }
}

// The same chunk is loaded twice, and shape 8 has it refused both times. Only the name changes in
// between: once it has no terminator it cannot be printed, and the message shows a question mark
// in its place.
TEST_F(PsysTest, RefusalsNameTheDefinitionOrAQuestionMark) {
  PsysChunk c = writePsys(refusalBase());
  c.body.put32(psysoff::shape, 8);
  loadChunks({&c.body});
  EXPECT_NE(std::string(gDebugText).find("Psys victim refused: "), std::string::npos) << gDebugText;
  fill(c, psysoff::name, 32, 'n');
  loadChunks({&c.body});
  EXPECT_NE(std::string(gDebugText).find("Psys ? refused: "), std::string::npos) << gDebugText;
  EXPECT_EQ(particlemgr_first_def(), nullptr);
}

// The accepting side of the limits: eight linked definitions and eight flares pass where nine are
// refused, and an action type the decoder does not know is no reason to refuse.
TEST_F(PsysTest, EightDeepEightFlaresAndUnknownActionsAreAccepted) {
  EXPECT_NE(registerOne(chain(8)), nullptr);
  PsysDefDesc flared = plainDef("flared");
  flared.flares.resize(8);
  const PSYSDEF* f = registerOne(flared);
  ASSERT_NE(f, nullptr);
  int flares = 0;
  // Counts along the links, as a broken link would lose flares without failing the registration.
  for (const ParticleFlareDef* k = f->flares; k; k = k->next) ++flares;
  EXPECT_EQ(flares, 8);
  PsysDefDesc d = plainDef("odd");
  PsysActionDesc unknown;
  unknown.type = 99;
  unknown.f32(0x04, std::nanf(""));  // its parameters are not read
  d.actions = {unknown};
  const PSYSDEF* r = registerOne(d);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->actions.size(), 1u);
  // The unknown action keeps its place and its type number in the decoded list instead of being
  // dropped.
  EXPECT_EQ(r->actions[0].type, 99u);
}

}  // namespace

// ---- sets ----

class PsysSets : public PsysTest {
 protected:
  // Gives the bundle loader a stream source from the test support code, and limits it to sets 0, 4
  // and 5 so that asking for any other set is a missing file. The base SetUp runs first and leaves
  // an empty definition list.
  void SetUp() override {
    PsysTest::SetUp();
    allSetStreamIo(&test_support::kParticleSetBundles);
    test_support::servedParticleSets() = {0, 4, 5};
  }
  void TearDown() override {
    // The list of served sets is shared by the whole test program, so all ten are put back for
    // whatever test runs next.
    test_support::servedParticleSets() = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    allSetStreamIo(nullptr);
    PsysTest::TearDown();
  }
};

// Set 0 goes to bin 0 and stays, while the mission sets 4 and 5 share bin 51 and are dropped
// together.
TEST_F(PsysSets, MissionSetsGoToTheirOwnBinAndUnloadingKeepsSetZero) {
  load_particle_set(0);
  EXPECT_EQ(gAllBins[0].count, 1u);
  load_particle_set(4);
  load_particle_set(5);
  EXPECT_EQ(gAllBins[51].count, 2u);
  load_particle_set(7);  // not in the data: left out, nothing else happens
  EXPECT_NE(std::string(gDebugText).find("m7particle.all\" not found"), std::string::npos) << gDebugText;
  // The count is still 2, so a set that is not found adds no bundle to the bin and leaves those
  // already there alone.
  EXPECT_EQ(gAllBins[51].count, 2u);
  ASSERT_NE(particlemgr_find_def("set5"), nullptr);
  EXPECT_EQ(particlemgr_find_def("set5")->setNumber, 5);
  EXPECT_EQ(particlemgr_find_def("set0")->setNumber, 0);
  // Takes out the definitions of the mission sets while keeping those of set 0. It goes by the
  // definitions' own set, not by their bundles, so the bin has to be unloaded separately.
  unload_particle_set_defs();
  allUnloadBin(51);
  const PSYSDEF* only = particlemgr_first_def();
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->name, "set0");
  EXPECT_EQ(only->next, nullptr);
  // "set0" was registered first and so stood at the tail, with a newer definition before it. Once
  // those are gone its prev must be cleared as well, or it would point at a removed record.
  EXPECT_EQ(only->prev, nullptr);
  // The kept definition lives in its own records, whatever becomes of the bundles.
  allUnloadBin(0);
  // The lookup must return the same record as before, found under a name in another case, although
  // no bundle of set 0 is loaded any more.
  EXPECT_EQ(particlemgr_find_def("SET0"), only);
}
