// What each kind of obstacle does once per frame of play, after the physics
// step: its velocity for the next step, its frame and extra pieces queued
// for drawing, its place on its body and its removal once it has left the
// screen on the left.
#pragma once

struct cpShape;
struct Entity;

constexpr float OBSTACLE_SPEED = 180.0f;     // leftwards, pixels per second
constexpr float OBSTACLE_TRIGGER_X = 200.0f; // clamps drop, plants rise at or left of it
constexpr float CLAMP_DROP_SPEED = 500.0f;
constexpr float CLAMP_STOP_BOTTOM = 470.0f;
constexpr float PLANT_RISE_SPEED = 200.0f;
constexpr float PLANT_STOP_BOTTOM = 440.0f;
constexpr float RAW_FIRE_MIN_X = 550.0f;
constexpr float RAW_FIRE_MAX_X = 600.0f;
constexpr int LASER_STEP = 5;     // pixels per update the laser gains on its RAW
constexpr int LASER_OFFSET_Y = 30; // the laser's top below the RAW's top
constexpr int BRICK_WALL_POINTS = 2;

// The visitor of the moving shapes (a cpSpaceShapeIteratorFunc; data is not
// read): the figure's box runs player_update, an obstacle's box the
// behaviour in its kind's row. Shapes without a body or user data, static
// shapes and boxes that obstacle_spawn did not make are left alone.
void shape_update_dispatch(cpShape* shape, void* data);

// One update of an obstacle of that kind, named in the kind's row. Each may
// remove the obstacle, which frees the entity; it is not touched again after
// that.
void amean_update(Entity* entity);
void brick_wall_update(Entity* entity);
void clamp_update(Entity* entity);
void steel_wall_update(Entity* entity);
void flying_fist_update(Entity* entity);
void spikes_update(Entity* entity);
void raw_update(Entity* entity);
void plant_update(Entity* entity);
