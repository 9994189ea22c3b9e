// What a contact means in the game. The begin callbacks run inside the
// physics step and only decide: they tell the library whether to treat the
// contact as physical, may close a clamp, and register what follows (a life
// lost or a defeated obstacle removed) as a post-step action keyed by the
// obstacle's shape, so that one obstacle costs at most one life per step
// and is removed at most once.
#pragma once

#include <chipmunk/chipmunk.h>

// The figure against an obstacle, as the contact rule of the obstacle's
// kind says: 1 to process the contact, 0 to ignore the pair until the two
// shapes have separated.
cpBool on_player_obstacle_begin(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);

// A boundary segment against the figure or an obstacle: the floor and the
// top stop every body, the left side only the living figure, the right side
// nothing.
cpBool on_static_begin(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);

// Post-step actions; key is the obstacle's shape, data is not read.
// One life less and the figure dead.
void on_player_hit(cpSpace* space, void* key, void* data);
// The points of the obstacle's kind added to the score and the obstacle
// removed.
void on_obstacle_killed(cpSpace* space, void* key, void* data);

// Callbacks that accept a contact or do nothing; their arguments are not
// read.
cpBool player_obstacle_stub_accept(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
void player_obstacle_stub_a(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
void player_obstacle_stub_b(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
cpBool static_stub_accept(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
void static_stub_a(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
void static_stub_b(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
void static_stub_c(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);

// Registers the begin callbacks of the three pairs (player, obstacle),
// (static, obstacle) and (static, player) in the space, with null data.
// Registering again is harmless. Run before the step in every frame of play.
void collision_handlers_register(cpSpace* space);

// Takes the player-obstacle begin callback back out of the space: the pair
// then collides as the library does by default (every contact processed,
// nothing registered) until collision_handlers_register runs again. The
// boundary pairs stay. Chipmunk cannot remove a handler, so the pair's
// begin function is pointed back at the library's default behaviour.
void collision_handler_player_obstacle_remove(cpSpace* space);
