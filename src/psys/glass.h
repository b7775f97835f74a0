#pragma once
// Breakable glass.
#include <cstdint>

void glassInit();
void glassUpdate(float frameTime);
void glassUpdateCharacters();
void glassDrawFencePieces();

// The breakable glass panes of a scene object's model, made and freed with the object.
struct SCENE_OBJECT;
void glassCreateObjectPanes(SCENE_OBJECT* object);
void glassFreeObjectPanes(SCENE_OBJECT* object);

// Draws the glass panes attached to a drawn object.
struct CAMERA;
void glassDrawObjectGlass(CAMERA* camera, SCENE_OBJECT* object, int32_t unused);
