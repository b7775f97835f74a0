#pragma once
// Installs the sound system's page of the debug inspector (sound statistics, the gamma
// tweakables, the master table and the sound test).
void sndInstallInspectorPage();
