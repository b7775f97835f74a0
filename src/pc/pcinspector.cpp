// The renderer's statistics and switches in the inspector's "Renderer Switching" menu and the
// screen scales of "Screen Effects".
#include "pc/pcinspector.h"

#include "core/inspector.h"
#include "pc/pcrend.h"

namespace {
// Gives items of two debug inspector menus the addresses of the renderer's global variables, so
// that the inspector and the renderer work on the same values; the lookups sit in a callback, and
// a menu that is not found is passed over together with its items.
void takeOverItems() {
  if (INSPECTOR_MENU* menu = inspectorFindMenu("Renderer Switching")) {
    inspectorSetItemTarget(inspectorFindItem(menu, "Display Stats"), &gDisplayStats);
    inspectorSetItemTarget(inspectorFindItem(menu, "Wireframe"), &gWireframe);
    inspectorSetItemTarget(inspectorFindItem(menu, "Master Light scale"), &gMasterLightScale);
    inspectorSetItemTarget(inspectorFindItem(menu, "Ambient Light scale"), &gAmbientLightScale);
    inspectorSetItemTarget(inspectorFindItem(menu, "Gamma ramp power"), &gGammaPower);
    inspectorSetItemTarget(inspectorFindItem(menu, "Fogging permitted"), &gFoggingPermitted);
    inspectorSetItemTarget(inspectorFindItem(menu, "Correct TexAddressing"), &gCorrectTexAddressing);
    inspectorSetItemTarget(inspectorFindItem(menu, "Toggle TexAddressing"), &gToggleTexAddressing);
  }
  if (INSPECTOR_MENU* menu = inspectorFindMenu("Screen Effects")) {
    inspectorSetItemTarget(inspectorFindItem(menu, "Screen X Scale"), &gScreenXScale);
    inspectorSetItemTarget(inspectorFindItem(menu, "Screen Y Scale"), &gScreenYScale);
  }
}
}  // namespace

// Hands over the function itself instead of calling it, so the menus are looked up when the
// inspector runs it.
void rendInstallInspectorPage() { inspectorAddRegistrar(takeOverItems); }
