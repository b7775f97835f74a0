#pragma once
// Portals: the openings between rooms, merged from the rooms' portal records; plane sets and the
// clipping of portal polygons; camera frustum planes; the room heap and each camera's visibility
// pass with its visible-room list; and the portal queries (which portal a segment crosses, the
// room of a point).
#include <cstdint>

#include "collision/roommodel.h"
#include "core/gamestate.h"    // PORTAL, ROOM
#include "render/sceneneeds.h"  // FRUSTUM_PLANES

struct ROOM;
struct CAMERA;
struct LEVEL_OBJECT;
struct NAVI_TRIANGLE;
struct SCENE_OBJECT;

using PLANE_SET = FRUSTUM_PLANES;
constexpr int32_t PLANE_SET_MAX = 7;

extern PORTAL* gPortalList;
extern int16_t gPortalCount;

// The visible rooms of the current camera pass (55 at most; more are marked, not listed).
constexpr int32_t ROOM_VISIBLE_MAX = 55;
extern ROOM* roomVisibleList[ROOM_VISIBLE_MAX];
extern int32_t roomVisibleCount;
extern int32_t roomVisiblePortalCount;

// Module set-up: the room heap of heapCapacity entries, the clip buffer and the plane pools.
void portalInit(int32_t heapCapacity);
void portalRelease();
// Frees every portal of the level list.
void portalFreeAll();

// Creates the portal of a record, or completes the one of the same opening. Null when a third
// room claims the opening (logged "Create Portal Err: %s %s").
PORTAL* portalCreate(ROOM* room, int32_t vertexCount, const PORTAL_RECORD* record);
// Detaches a room from every portal; a portal left with no side is freed.
void portalDetachRoom(int32_t roomId);

// Side selection: the side index (0 or 1) whose room id is roomId, else -1.
int32_t portalSideOf(const PORTAL* portal, int32_t roomId);
// The far room id for roomId (-1 when none).
int32_t portalFarRoomId(const PORTAL* portal, int32_t roomId);

// Plane sets and clipping in view space.
int32_t portalPlaneFromPoints(const xmathVector* p0, const xmathVector* p1, const xmathVector* p2, int32_t throughOrigin,
                              float out[4]);
void portalBuildFrustumPlanes(float fieldOfView, float shape, float farDistance, PLANE_SET* out, int32_t withNear);
// Points of a polygon clipped by a set: room for the polygon, one point per plane and a closing one.
constexpr int32_t CLIP_POINTS_MAX = 4 + PLANE_SET_MAX + 1;
struct CLIP_BUFFER {
  xmathVector points[CLIP_POINTS_MAX];
  int32_t count = 0;
};
// Clips a closed polygon (first point repeated at the end) against every plane; out is closed.
void portalClipPolygon(const xmathVector* points, int32_t count, const PLANE_SET* set, CLIP_BUFFER* out);
// The point taken into the camera's view space.
void portalToViewSpace(const CAMERA* camera, const xmathVector* world, xmathVector* out);
int32_t portalPointInsidePlanes(const xmathVector* point, float tolerance, const PLANE_SET* set, const CAMERA* camera);
int32_t clipSegmentToPlanes(xmathVector* a, xmathVector* b, const PLANE_SET* set, const CAMERA* camera,
                            int32_t writeBack);
int32_t portalClipSegmentToCurrentCamera(xmathVector* a, xmathVector* b, const PLANE_SET* set);

// The visibility pass of one camera, and its helpers.
void roomFindVisibleRooms(CAMERA* camera);
void roomClearVisibility();
void roomMarkVisible(ROOM* room, CAMERA* camera);
void roomTrackCameraRoom(CAMERA* camera);
int32_t roomGetCameraRoom(CAMERA* camera);
int32_t portalPointVisibleFromCamera(const CAMERA* camera, const PORTAL* portal, const xmathVector* point,
                                     float radius);
// Pass counters a test can read: pops of the last pass.
extern int32_t gRoomHeapPops;
// The room heap's own steps (the pass uses them; a pop of an empty heap is a program fault).
void roomHeapPush(ROOM* room, PORTAL* viaPortal, CAMERA* camera);
ROOM* roomHeapPop();

// Portal queries.
struct PORTAL_TEST_RESULT {
  int16_t nearPortal = 0;
  int16_t crossed = 0;
  ROOM* farRoom = nullptr;
  float planeDistance = 0;
};
struct CROSSED_PORTAL_INFO {
  PORTAL* portal = nullptr;
  xmathVector centre{0, 0, 0};
  xmathVector normal{0, 0, 0};
  float extentArea = 0;
};
int32_t portalPointInsideEdges(const PORTAL* portal, const xmathVector* point, float tolerance);
PORTAL* portalSegmentCross(PORTAL* portal, int32_t roomId, const xmathVector* start, const xmathVector* end,
                           xmathVector* hitOut, xmathVector* normalOut, float tolerance);
PORTAL* portalFindCrossedPortal(ROOM* room, const xmathVector* from, const xmathVector* to, xmathVector* hitOut,
                                xmathVector* normalOut, int32_t includeType1, float tolerance,
                                const PORTAL* excludePortal, float heightOffset);
int32_t roomFindRoomAfterMove(const xmathVector* from, const xmathVector* to, int32_t roomId);
int32_t get_roomid_from_pos(const xmathVector* point);
int32_t portalGetCrossedPortalInfo(const xmathVector* from, const xmathVector* to, int32_t roomId,
                                   CROSSED_PORTAL_INFO* out);
PORTAL* portalFindMostAlignedPortal(const xmathVector* from, const xmathVector* to, ROOM* room, int32_t includeType1,
                                    int32_t includeMarked);
PORTAL* portalFindFloorPortalBelow(ROOM* room, const xmathVector* point, float lowY);
PORTAL* portalFindNearestPortal(const xmathVector* point, float maxDistance);
PORTAL* portalFindPortalInBox(const xmathVector* point, const xmathMatrix* matrix, const xmathVector box[2]);
PORTAL* portalFindNearestPlane(ROOM* room, const xmathVector* points, int32_t count, float maxPlaneDistance);
const PORTAL_TEST_RESULT* portalTestSegment(PORTAL* portal, const xmathVector* start, const xmathVector* end,
                                            int32_t roomId, int32_t includeType1);
PORTAL* roomFindPortalTouchingObject(int32_t roomId, const SCENE_OBJECT* sceneObject);

// The fast length estimate: the largest component plus a quarter of the other two.
float suppFastLength(const xmathVector* v);
