#pragma once
// Installs the renderer's page of the debug inspector: its statistics and switches take over
// the "Renderer Switching" items.
void rendInstallInspectorPage();
