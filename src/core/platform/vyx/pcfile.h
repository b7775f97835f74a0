#pragma once
// The file layer over the two archives, and the registry language.
#include <cstdint>

void pcfile_open_archives();
void pcfile_close_archives();
// The player's language code from the registry; sets gRegionUS.
int32_t pc_get_registry_language();
extern int32_t gRegionUS;  // 1 while the US variant of English is in use (defined with the timing defaults)
