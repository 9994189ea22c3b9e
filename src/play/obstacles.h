// The obstacles: their creation beyond the right edge, the spawner that
// rolls for a new one once per frame of play, the per-kind counts and the
// removal of one, one kind or all of them. The kinds themselves are the rows
// of play/obstacle_kinds.h.
#pragma once

#include "play/obstacle_kinds.h"

struct Entity;

// Left edge of a new obstacle: five pixels beyond the right edge.
constexpr float OBSTACLE_SPAWN_X = 805.0f;
constexpr float OBSTACLE_MASS = 60.0f;
constexpr float OBSTACLE_ELASTICITY = 0.1f;
constexpr float OBSTACLE_FRICTION = 0.85f;

// Frames of play the spawner rests after a spawn.
constexpr int SPAWN_COOLDOWN_FRAMES = 120;

// Live obstacles per kind, in the order of OBSTACLE_KINDS: "AMEAN",
// "BRICK_WALL", "CLAMP", "STEEL_WALL", "FLYING_FIST", "SPIKES", "RAW",
// "PLANT".
extern int obstacle_counts[OBSTACLE_KIND_COUNT];

// Creates an obstacle of that kind at x 805 with its body and box in the
// physics space and appends it to the entity list; its body carries the
// kind's row. Null for a name that is no kind or when the entity or its body
// could not be made.
Entity* obstacle_spawn(const char* kind);

// Removes one obstacle: its kind's count goes down by one, its body and box
// leave the space and the entity is unlinked and freed. Also safe while the
// space is locked (the body and box then go when the lock is released).
void obstacle_destroy(Entity* obstacle);

// Removes every obstacle of that kind and sets its count to 0.
void obstacles_destroy_type(const char* kind);

// Removes every obstacle of every kind and sets all counts to 0. This is
// all that the end of a game takes back: a game left while the spawner
// cools down starts the next one with the rest of the cooldown.
void obstacles_destroy_all();

// The obstacles and the spawner as at program start: no obstacle, every
// count 0, no cooldown.
void spawner_reset();

// Once per frame of play, before the physics step: rests while cooling
// down, else rolls for the kinds in turn and spawns the first that hits once
// the run has started, then cools down for 120 frames.
void obstacle_spawner_update();
