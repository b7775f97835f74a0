#pragma once
// Installs the calls through which the debug inspector and the debug displays (core) draw: the
// debug text list, the print state, the screen height and the 3D debug lines; and the joint-limit page
// with the body-part records of its selector.
void rendInstallInspectorDrawHooks();
