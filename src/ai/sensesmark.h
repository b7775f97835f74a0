#pragma once
// The senses-view highlight: while the player's senses view is on, the two characters nearest him
// are marked and given the senses effect; objects flagged for it glow green or red.
#include <cstdint>

struct LEVEL_OBJECT;

constexpr uint32_t SENSES_MARKED = 0x4;         // worldFlags: marked by the view
constexpr uint32_t SENSES_STAYS_MARKED = 0x8;   // worldFlags: keeps its mark when the view goes off
constexpr uint32_t SENSES_TINT_GREEN = 0x1000000, SENSES_TINT_RED = 0x2000000;
constexpr uint32_t WORLD_SENSES_MARKS = 0x100000;  // gWorldFlags: some object was marked
constexpr float SENSES_MARK_RANGE = 12.0f;

// Once a frame from the world update.
void sensesUpdateHighlights();
void sensesMarkNearest(float range);
// For objects with worldFlags bit 2, 24 or 25, from the level-object update.
void sensesHighlightHook(LEVEL_OBJECT* object);
void sensesAttachEffect(LEVEL_OBJECT* object);
