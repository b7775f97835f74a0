// Installs the hooks through which the lower layers reach the subsystems above them.
#include "game/hooks.h"

#include "ai/ai.h"
#include "camera/cutscene.h"
#include "camera/gamecam.h"
#include "collision/collision.h"
#include "core/inputneeds.h"
#include "core/inspector.h"
#include "game/mainloop.h"
#include "pc/pcinspector.h"
#include "frontend/frontend.h"
#include "level/mission.h"
#include "psys/ParticleManager.h"
#include "psys/effects.h"
#include "psys/glass.h"
#include "render/all.h"
#include "render/inspectordraw.h"
#include "render/neighbours.h"
#include "render/sceneneeds.h"
#include "core/platform/asyncfile.h"
#include "sound/sndinspector.h"
#include "sound/sndneeds.h"

namespace {
// The inspector items whose variables live in the effects and the start-up.
void inspectorTakeOverGameItems() {
  inspectorSetItemTarget(inspectorFindItem(inspectorFindMenu("Renderer Switching"), "Effects"), &gEffectsSwitch);
  inspectorSetItemTarget(inspectorFindItem(inspectorFindMenu("Particle System"), "Stats Screen"), &gShowParticleStats);
}
}  // namespace

void gameInstallHooks() {
  // The pads: the waggle's triggers and its end, and the front end's attract countdown.
  inputSetGameHooks(INPUT_GAME_HOOKS{Mission_FireObjectTrigger, lightningStopElectrocution, FE_MAIN_ResetAttractTimer});
  // The bundle loader: cutscene descriptors to the cameras, particle definitions to the effects.
  allSetChunkRegistrars(ALL_CHUNK_REGISTRARS{cutsceneRegister, register_particle_system_def});
  // The asynchronous reader: a read that asks for it parses the bundle's chunks on the worker.
  async_set_chunk_parser(allParseChunks);
  // The sound listener: the player's position.
  sndsys_set_player_position_source(snd_player_position);
  // Scene objects, animation and the render cameras: rooms and collision, characters, level
  // objects, the game camera and the effects.
  sceneSetGameHooks(SCENE_GAME_HOOKS{portalBuildFrustumPlanes, losRayCast, collisionFreeLevelObject,
                                     collisionUpdateObjectRoom, collisionGetPushOut, levelObjectClearCollisionClearance,
                                     levelObjectAiBlock, levelObjectSceneObject, levelObjectFlags, levelObjectAddFlags,
                                     levelObjectClearFlags, levelObjectClass, levelObjectSetRoom,
                                     gameCamCameraAnimationEnded, noise_channel_init, noise_channel_sample,
                                     glassCreateObjectPanes, glassFreeObjectPanes});
  // The debug inspector: its drawing, and the pages of the renderer, the sound and the game.
  rendInstallInspectorDrawHooks();
  rendInstallInspectorPage();
  sndInstallInspectorPage();
  inspectorAddRegistrar(inspectorTakeOverGameItems);
}
