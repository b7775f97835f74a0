#pragma once
// The AI message list: up to 64 messages that scripts attach to mission entries. A text shows once
// the player comes within reach of its entry; a character's record serves it as a route point.
#include <cstdint>

struct LEVEL_OBJECT;

constexpr int32_t AI_MESSAGE_MAX = 64;
struct AI_MESSAGE {
  const void* key = nullptr;   // the mission entry (its MISSION_OBJECT at offset 8); null: no place
  const char* text = nullptr;  // null shows nothing
  int32_t done = 0;
  int32_t param1 = 0;          // -1 for a route message
  int32_t delay = 0;           // 60ths of a second before it may show
  int32_t param2 = 0;
  float waitTime = 0;          // route messages: seconds a character waits at the point
  void* goalObject = nullptr;  // route messages: what the character goes to
};
extern AI_MESSAGE gAiMessages[AI_MESSAGE_MAX];
extern int16_t gAiMessageCount;

// Appends a message; a full list logs "Max Messages exceeded" and drops it (null).
AI_MESSAGE* aiStructAddMessage(const void* key, const char* text, int32_t param1, int32_t delay, int32_t param2);
// Every 0.5 s from the level-object update: counts delays down and shows what the player reached.
void proximityMessageUpdate();
void aiStructShowMessage(AI_MESSAGE* message);
AI_MESSAGE* aiStructFindMessageFor(const LEVEL_OBJECT* object);
void aiStructMarkDone(const void* key);
