#pragma once
// Script tasks: the behaviours game commands start on level objects that outlive the command.
// Attachments carry one object with another, followers walk the navigation mesh after a target,
// the attack reaction tells a character's states and the scripts of a hit, the on-screen
// countdown runs while the HUD draws, a rescue countdown runs on its object, and the record tests
// tell which of the mission's tables a pointer lies in.
#include <cstdint>

#include "collision/pathfind.h"
#include "core/xmath.h"

struct LEVEL_OBJECT;

// ---- attachments ----
constexpr int32_t TASK_ATTACHMENT_COUNT = 30;
struct TASK_ATTACHMENT {
  uint16_t used = 0;
  uint16_t mode = 0;        // 0 position only, nonzero position and rotation
  float offset[3] = {};     // the child's position in the parent's frame
  LEVEL_OBJECT* child = nullptr;
  LEVEL_OBJECT* parent = nullptr;
  xmathMatrix rotation{};   // the child's axes in the parent's frame (mode 1)
  uint16_t childSerial = 0, parentSerial = 0;  // a record reused for another object ends the link
};
extern TASK_ATTACHMENT gTaskAttachments[TASK_ATTACHMENT_COUNT];
void taskClearAttachments();
// Registers an attachment at the objects' placements of this frame; the child has no floor from
// then on. With every record in use the attachment is refused with "Too many obj attach".
// Answers whether it was made.
bool taskAttach(LEVEL_OBJECT* child, LEVEL_OBJECT* parent, int32_t mode);
// Each frame, after the level objects: a link whose child or parent is destroyed ends (the child
// keeps its last placement); every other child is placed by its parent and moved into the room
// it came to.
void taskUpdateAttachments();

// ---- followers ----
constexpr int32_t TASK_FOLLOWER_COUNT = 16;
constexpr float TASK_FOLLOW_SPEED_LIMIT = 0.022f;  // per frame
struct TASK_FOLLOWER {
  LEVEL_OBJECT* follower = nullptr;
  LEVEL_OBJECT* target = nullptr;
  uint16_t followerSerial = 0, targetSerial = 0;
  PATH_RESULT path;         // owned points
  int32_t state = 0;        // 0 search, 1 turn, 2 walk, 3 search again, 4 wait
  int32_t index = 0;        // the path point walked to
  float speed = 0.0f;
  float best = 9999.9f;     // the nearest the follower came to the point
  int32_t wait = 0;         // frames before the next search
  float turnRate = 0.0f;    // radians a frame
};
// The follower's update becomes the follow update (command 4), turning at most value radians a
// frame; once the game has run more than a frame it runs at once. Null or a full table: nothing.
void taskFollow(LEVEL_OBJECT* follower, LEVEL_OBJECT* target, float value);
// The follow record of an object (null when it follows nobody).
TASK_FOLLOWER* taskFollowerOf(const LEVEL_OBJECT* follower);
// Forces a new path search for every follower (the debug button's edge).
void taskFollowSearchAgain();

// ---- animations, attacks, damage and colour ----
// Command 25: a placed object plays the animation on its scene object (once unless looping); a
// character leaves its state for the play-animation state with the animation remembered.
void taskPlayAnimation(LEVEL_OBJECT* object, int32_t animation, int32_t loop);
extern uint32_t gTaskCurrentAnimation;
extern struct CONTROL_STATE gTaskPlayAnimationState;
// The attack reaction of a character hit from a point (null: from nowhere in particular): the
// grab let go, the side it came from, trigger 43 "Character attacked", its definition's hit
// reaction, and with a point the characters in earshot alerted. Answers 1 when it reacted.
uint32_t taskCharacterAttackedAt(LEVEL_OBJECT* character, const xmathVector* attackPoint);
// The same from an attacking object (its position is the point; null: none).
uint32_t taskCharacterAttacked(LEVEL_OBJECT* character, LEVEL_OBJECT* attacker);
// Command 109: damage (a fraction of the type's maximum health) and rage, with the reaction from
// a point ahead of it and an explosion at it as asked.
void taskDamageCharacter(LEVEL_OBJECT* character, float damage, float second, int32_t reacts, float blast);
struct TASK_SCREEN_COLOUR {
  int32_t value = 0;
  uint32_t flag = 0;
  uint8_t colour[4] = {};
  uint32_t second = 0;
};
extern TASK_SCREEN_COLOUR gTaskScreenColour;
void taskSetScreenColour(int32_t value, int32_t r, int32_t g, int32_t b);

// ---- the on-screen countdown ----
struct TASK_COUNTDOWN {
  uint16_t running = 0;
  uint16_t paused = 0;
  float seconds = 0.0f;
  uint32_t colour = 0xFFFFFFu;  // red in the low byte
};
extern TASK_COUNTDOWN gTaskCountdown;
// Command 58: minutes and seconds, and a colour value (0 keeps white); or stopped.
void taskStartCountdown(int32_t minutes, int32_t seconds, int32_t colour);
void taskStopCountdown();
void taskSetCountdownColour(int32_t value);
void taskSetTimerPaused(int32_t paused);
// While the HUD draws: runs the time down (not while paused), fires trigger 6 "On screen timer
// finished" on the hero once it reaches a third of a second and stops; the end or failure of the
// mission stops it without the trigger. Draws "MM:SS".
void taskDrawCountdownTimer();

// ---- the rescue countdown ----
// Per frame for an object with typeFlags bit 24: the hero within its box grown by 0.5 rescues it
// (trigger 40 "Character rescued", the rescue counter of the progress word advanced); its timer
// running out fails it (trigger 41 "Failed to rescue"). Either ends the watch.
void taskRescueUpdate(LEVEL_OBJECT* object);
// A rescue countdown of seconds on the object (typeFlags bit 24 set); at most 16 run at once.
constexpr int32_t TASK_RESCUE_COUNT = 16;
void taskStartRescue(LEVEL_OBJECT* object, float seconds);
float taskRescueTimeLeft(const LEVEL_OBJECT* object);
// The rescue counter: bits 9-16 of the player statistics' progress word.
int32_t taskRescueCount();

// ---- record tests: whether a pointer lies inside one of the mission's tables ----
uint32_t taskIsCharacterRecord(const void* p);
uint32_t taskIsSmallRecord(const void* p);
uint32_t taskIsWaypointRecord(const void* p);
uint32_t taskIsRouteRecord(const void* p);

// ---- the special object ----
// Command 6's object: the first call makes it of the model (loaded insisting) in the room, an
// object that each frame stands at the current camera's position; each call sets how its update
// shows it: mode 2 forced visible, 1 no longer forced, others as it is. It lives for the mission.
void taskSetSpecialObject(const char* modelName, int32_t roomId, int32_t mode);
extern LEVEL_OBJECT* gTaskSpecialObject;

// ---- the helmet ----
// Commands 217 and 218 and the first act's start: the hero's head part (the bone of id 0x4000)
// is hidden and three pieces, "mount_helm_left.mdl", "mount_helm_right.mdl" and
// "mount_helm_back.mdl", are worn on his mounts "HELM_LEFT", "HELM_RIGHT" and "HELM_BACK"; each
// frame a worn piece takes his room and is hidden while his special view is on. A piece whose
// model or mount is missing is logged and not made. Knocked off, every worn piece falls from
// where it was with ten times its last frame's motion and a random spin, bounces on the floor
// below it and comes to rest.
void taskAttachHelmet(LEVEL_OBJECT* hero);
void taskKnockHelmetOff(LEVEL_OBJECT* hero);
constexpr int32_t TASK_HELMET_PIECES = 3;
constexpr uint32_t TASK_HELMET_HIDDEN_PART = 0x4000;
struct SCENE_OBJECT;
struct TASK_HELMET_PIECE {
  SCENE_OBJECT* object = nullptr;  // null: none made
  LEVEL_OBJECT* hero = nullptr;
  uint16_t heroSerial = 0;
  uint8_t worn = 0;     // on the hero's mount
  uint8_t resting = 0;  // knocked off and come to rest
  xmathVector velocity{0, 0, 0};  // units a second
  xmathVector spin{0, 0, 0};      // radians a second about x, y and z
  float ground = 0;               // the floor height it bounces on
  int32_t bounces = 0;
};
const TASK_HELMET_PIECE& taskHelmetPiece(int32_t piece);

