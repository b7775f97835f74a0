#pragma once
// Controller pads: the master pad record and its copies.
#include <cstdint>

void inputOpenPad(int32_t port, int32_t slot);
void inputCopyMasterPad();
void inputUpdatePad();
extern int32_t gActivePadPort;  // 4: no pad chosen yet
