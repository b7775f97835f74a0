// The sound system's inspector page: its tweakables take over the "Sound System" items, and the
// master table feeds the "Master Table" and "Local Table" items and the sound test.
#include "sound/sndinspector.h"

#include "core/handle.h"
#include "core/inspector.h"
#include "sound/snddrv.h"
#include "sound/sndemit.h"
#include "sound/sndscript.h"
#include "sound/sndsys.h"

namespace {

int32_t groupCount() {
  int32_t n = 0;
  if (gSoundScriptGroups)
    while (gSoundScriptGroups[n].list) ++n;
  return n;
}

const char* groupName(int32_t group) {
  if (group < 0 || group >= groupCount()) return nullptr;
  return gSoundScriptGroups[group].name ? gSoundScriptGroups[group].name : "";
}

// The entry of a group's list, or null past the list's end (script and name both null).
const SNDSCRIPT_ENTRY* entry(int32_t group, int32_t script) {
  if (group < 0 || group >= groupCount() || script < 0) return nullptr;
  const SNDSCRIPT_ENTRY* list = gSoundScriptGroups[group].list;
  for (int32_t k = 0;; ++k) {
    if (!list[k].script && !list[k].name) return nullptr;
    if (k == script) return &list[k];
  }
}

const char* scriptName(int32_t group, int32_t script) {
  const SNDSCRIPT_ENTRY* e = entry(group, script);
  if (!e) return nullptr;
  return e->name ? e->name : "";
}

void playScript(uint32_t* emitter, int32_t group, int32_t script) {
  static const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
  if (!sndemit_handles || !is_handle_valid(sndemit_handles, *emitter)) *emitter = sndemit_create(kOrigin, 3, 2, 1.0f, 50.0f);
  const SNDSCRIPT_ENTRY* e = entry(group, script);
  if (e && e->script) sndemit_play_soundscript(*emitter, e->script, 1.0f, __FILE__, __LINE__);
}

void takeOverItems() {
  inspectorSetItemTarget(inspectorFindItem(nullptr, "MAX SFX volume tweak"), &gSndMaxSfxVolume);
  INSPECTOR_MENU* menu = inspectorFindMenu("Sound System");
  if (!menu) return;
  inspectorSetItemTarget(inspectorFindItem(menu, "Show Sound System Stats"), &gShowSoundStats);
  inspectorSetItemTarget(inspectorFindItem(menu, "Show Sound Emitters"), &gShowSoundEmitters);
  inspectorSetItemTarget(inspectorFindItem(menu, "Adjust Attenuation Gamma"), &gSndAttenuationGamma);
  inspectorSetItemTarget(inspectorFindItem(menu, "Adjust Soundscript Gamma"), &gSndScriptGamma);
  inspectorSetItemTarget(inspectorFindItem(menu, "Adjust Master Volume Gamma"), &gSndMasterGamma);
}

}  // namespace

void sndInstallInspectorPage() {
  inspectorSetSoundHooks(INSPECTOR_SOUND_HOOKS{groupName, scriptName, playScript});
  inspectorAddRegistrar(takeOverItems);
}
