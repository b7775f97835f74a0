#pragma once
// Sound banks.
#include <cstdint>

void sndbank_init();
int32_t sndbank_load(const char* name, int32_t flag);
void sndbank_free(int32_t slot);
