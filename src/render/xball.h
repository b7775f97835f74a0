#pragma once
// The fix-up of models against their resources after a load: the model takes one reference on
// its texture set, each level of detail one on its mesh, and every drawable section is linked to
// its material, its vertex and index buffers and its shader. Also the bundle's empty hooks.
#include <cstdint>

struct MODEL;
struct LOD;
struct ResourceDescriptor;

void activate_and_fixup_resources();
void model_fixup_all();
void model_fixup(MODEL* model);
void lod_fixup(MODEL* model, LOD* list);
int32_t find_model_material(const MODEL* model, const char* name);
void model_release_effects(MODEL* model);
void model_clear_effects(MODEL* model);

void xball_null_call3(uint32_t, uint32_t, uint32_t);
void xball_null_call4(uint32_t, uint32_t, uint32_t, uint32_t);
void xball_end_scene();
uint32_t xball_get_zero();
