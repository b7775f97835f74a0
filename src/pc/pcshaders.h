#pragma once
// Shader selection.
#include <cstdint>

void shaders_set(int32_t type, void* pixelShader);
