#pragma once
// The world render pass: what one camera sees of one scene, recorded into the frame's lists.
struct SCENE;
struct CAMERA;

void xbworld_draw_camera(SCENE* scene, CAMERA* camera);
// Points the pass's object cursor at the head of the scene's objects.
void xbworld_restart_object_cursor(SCENE* scene);
