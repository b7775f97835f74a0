#pragma once
// The resource table of textures and buffers.
#include <cstdint>

void xbresource_reset_table();
