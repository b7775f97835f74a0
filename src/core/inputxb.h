#pragma once
// The DirectInput device layer.
#include <cstdint>

// Releases the keyboard, mouse and controller devices and DirectInput itself.
void inputReleaseDevices();
