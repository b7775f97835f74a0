#pragma once
// The demo data set: the two archives and the registry language file that let the game start
// and run without anyone's game data. Everything in it is generated here, through our writers,
// and the same call always writes the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "modelwriter.h"
#include "psyswriter.h"

namespace toollib {

// A resident sound bank of the set: its name and its samples' names in bank order.
struct DemoBank {
  std::string name;
  std::vector<std::string> samples;
};
// The banks the start-up loads, in the order it loads them.
const std::vector<DemoBank>& demoBanks();

// The bundles the start-up loads ("data\\NAME.all" paths), in order, and their images.
struct DemoBundle {
  std::string path;
  std::vector<uint8_t> bytes;
};
std::vector<DemoBundle> demoBundles();
// The front end's bundles its handler loads: "data\\frontend.all" (the back sphere, a model named
// "back_sphere") and "data\\frontdoor_dark.all" (the title screen's "frontdoor_dark.mdl" and
// "frontdoor_bright.mdl", each with the animations 0, 1 and 33 of kDemoDoorAnimationSeconds).
constexpr float kDemoDoorAnimationSeconds = 1.0f;
std::vector<DemoBundle> demoFrontEndBundles();
// The effects layer's five models ("data\\muzzle_flash.mdl" and the others), a bundle each.
std::vector<DemoBundle> demoEffectModelBundles();
// The character viewer's models beside the hero's and the grunt's bundles: "data\\VIEWER_ALLY.ALL"
// (animations 1000 and 10000), "data\\VIEWER_BRUTE.ALL" (1000, 10005, 10010), the logos
// "data\\VIEWER_LOGO_A.MDL" and "data\\VIEWER_LOGO_B.MDL" (9000 each), and the six costume models
// ("data\\BLUE_AND_GOLD_COSTUME.MDL" and the five "INGAMEHOMEPOSE_*.MDL"), the hero's skeleton with
// his idle 8946.
std::vector<DemoBundle> demoViewerBundles();
// The wardrobe's costume pictures "data\\comics.xpr" (a strip of 8 cells) and the production art's
// pictures "data\\artwork\\NAME.xpr" of both region tables, 16 x 16 each.
std::vector<DemoBundle> demoGalleryPacks();
// The challenge screen's models: "data\\DOGTAG_BRON.MDL", "data\\DOGTAG_SILV.MDL",
// "data\\DOGTAG_GOLD.MDL" and the padlock "data\\LOCKED.MDL", each with an animation 0.
std::vector<DemoBundle> demoChallengeBundles();
// The three challenge levels "data\\levels\\bronze_challenge.dsm", "silver_challenge.dsm" and
// "gold_challenge.dsm": the writer's tiny mission, mission number 1, at start point 'R' + c.
std::vector<DemoBundle> demoChallengeLevels();
// The model previewer's folder, loose under the base directory: "preview\\pre_model.mdl" (the
// hero's model, without animations of its own; with linkedWorldModel a second, linked model
// "pre_world" of one bone follows it) and the animation files "preview\\pre_ani1.ani" to
// "pre_ani4.ani" with one of the hero's animations each: the idle loop 8946, the turn on the spot
// 265, the walk 8949 and the punch 2150, whose bone-0 events raise the right arm's hit (0x20000)
// over its middle, bit 0 (a hit effect) from a third and keypoint 1 (0x100) from half way.
std::vector<DemoBundle> demoPreviewFiles();
std::vector<uint8_t> demoPreviewModel(bool linkedWorldModel);
// The credits screen's text, "data\\credits.txt": a dozen lines ending in line feeds, one empty.
std::string demoCredits();
// The demo mission: "data\levels\mission1.dsm", mission number 1, whose default start point 29
// reaches the save point of start point 30 half a second in. Room A ("demo_room", group 0) holds
// the hero's start and, 1 m before the door "door_slide_ab" in the doorway at x = 10, a proximity
// trigger whose script unlocks and opens it. A quarter of a second after group 0 stands, its
// trigger streams in group 1, room B ("demo_hall"), where a soldier of type 0 carrying an "MP5K"
// walks a route of three points and a security camera sweeps the doorway side; both are made once
// B stands. The soldier's death completes the mission. Room A also holds a spinning light and a
// troop transport.
struct DemoMissionIds {
  static constexpr int32_t kHero = 0, kSoldier = 1;  // characters (the camera is a placed prop)
  // Triggers, in the order they are listed.
  static constexpr int32_t kGroupLoaded = 0, kNearDoor = 1, kStreamHall = 2, kHallLoaded = 3, kRoutePoint = 4,
                           kEndOfPath = 5, kCameraSeen = 6, kRedAlert = 7, kSoldierSeen = 8, kDetected = 9,
                           kSoldierKilled = 10;
  static constexpr float kHeroStart[3] = {5.0f, 0.0f, 0.0f};
  static constexpr float kDoorX = 10.0f;
};
DemoBundle demoMission();
// The models of the mission's characters, each a bundle of its own: the hero ("data\\harek.all",
// every animation his state tables name, feet whose capsules reach a soldier beside him), the
// soldier ("data\\soldier.all", with the mount his gun is worn on), his gun ("data\\mp5k.mdl")
// and the camera ("data\\seccam.all").
std::vector<DemoBundle> demoMissionCharacterBundles();
// The mission's two level-group bundles: "data\\demo_room.all" (room A: a walled, lit room 0..10
// on x with a doorway in its east wall, its pane, and the door's model with its animations) and
// "data\\demo_hall.all" (room B beyond, 10..20, with a climb zone up its far wall).
// Undrawn, the rooms leave out their floors' and walls' meshes, for frames run without a render
// device.
std::vector<DemoBundle> demoGroupBundles(bool drawn = true);
// The demo room's one breakable pane of glass, in the room's space: 2 x 2, centred at (3, 1.5, 4.5)
// half a metre before the north wall, facing into the room (-z).
GlassDefSpec demoRoomPane();
// The packed-resource files of the rooms' drawn floors and walls (each room's white texture set
// and mesh), read beside the bundles; and the flat colours (ARGB) the rooms are drawn in.
std::vector<DemoBundle> demoGroupFiles();
// Room A (the hero's) has a green floor and orange walls; room B (the hall beyond the door) a
// purple floor and mustard walls, so a screenshot tells the two apart.
constexpr uint32_t kDemoRoomFloorColour = 0xFF3C7846u, kDemoRoomWallColour = 0xFFB4783Cu;
constexpr uint32_t kDemoHallFloorColour = 0xFF8C3C50u, kDemoHallWallColour = 0xFFC8B43Cu;

// The pictures loaded by path: the mouse pointer and the round shadow the renderer's start loads,
// the dossier device's frame pieces "qx_extras.tga" and its portraits "bio.tga" (8 x 4 cells), and the
// movie gallery's icons "cs.tga" (the same 8 x 4 cells).
struct DemoImage {
  std::string path;
  std::vector<uint8_t> bytes;  // a TGA file
};
std::vector<DemoImage> demoImages();

// The legal and title screens of British English: square pictures, top row first, each the
// one texture of a packed resource at its path (demoScreenPacks).
struct DemoPicture {
  std::string path;
  uint32_t width, height;
  std::vector<uint32_t> pixels;  // ARGB
};
std::vector<DemoPicture> demoScreenPictures();
std::vector<DemoBundle> demoScreenPacks();

// The renderer's system texture packs (packed resources in the folder "data"): the white
// texture, the loading icon's four frames and the loading word, and the English loading word.
std::vector<DemoBundle> demoTexturePacks();

// The sprite texture set ("DATA\\VRAM\\VRAMTGA_0" .INF, .TPS and .xpr): one 256 x 256 page of
// generated pictures: the glyphs of the outline font 253 (ids 253 to 388) and of the start-up
// font 117 (ids 117 to 252), the large button pictures (733 to 744), a ripple picture (112), a
// badge (0), the hero's claw trail (74) and the HUD's pictures.
std::vector<DemoBundle> demoSpriteSet();

// The start-up's particle set 0, "data\\effects\\m0particle.all": the shared one-shot effects
// "dustcloud", "bloodmist" (with a death definition) and "clawspark" (with a flare), the hit
// bursts, the wall spark, the snow of shots, furrows and landings, the vortex's debris and the
// weather, all on the sprite page's soft "puff" picture (id 100).
DemoBundle demoParticleSet();
// The named game effects' own definitions in that set: the smoke "missiletrail" a missile trails
// for as long as it flies, the falling drops "m1slimedrip2" and the burst "plasmaexplo".
std::vector<PsysDefDesc> demoNamedEffectDefs();
// The front end's particle set 9, "data\\effects\\m9particle.all": the glow "FEPSBOT" below the
// back sphere, on the same "puff" picture.
DemoBundle demoFrontEndParticleSet();

// The renderer's shader files, loose on disk in the folder "shaders": the vertex-shader library
// "shaders\shaders.bin" with a shader for every vertex-shader id, and each pixel-shader file
// the materials name.
struct DemoShaderFile {
  std::string path;  // with backslashes, relative to the output folder
  std::vector<uint8_t> bytes;
};
std::vector<DemoShaderFile> demoShaderFiles();

// One file of an archive of the set.
struct DemoFile {
  std::string archive;  // "data.pkr" or "wavs.pkr"
  std::string dir;
  std::string name;
  std::vector<uint8_t> content;
  int32_t compression;
};
std::vector<DemoFile> demoFiles();

// Where the registry language file goes inside the output folder, and its language.
inline const char* kDemoRegistryPath = "config/ravvik/registry";
inline const char* kDemoLanguage = "UK";

// Writes data.pkr, wavs.pkr, the shader files, the movies and music (demomedia.h) and the
// registry file into outDir (made when missing). Each file is
// written beside its final name and renamed over it. False with the reason in error.
bool writeDemoSet(const std::string& outDir, std::string* error = nullptr);

}  // namespace toollib
