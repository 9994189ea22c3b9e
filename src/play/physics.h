// The physics world and the glue between entities and bodies.
#pragma once

struct cpSpace;
struct cpBody;
struct cpShape;
struct Entity;

// Collision types of the shapes in the space.
constexpr int COLLISION_STATIC = 0;   // the four boundary segments
constexpr int COLLISION_PLAYER = 1;   // the "STICKMAN" box
constexpr int COLLISION_OBSTACLE = 2; // every obstacle's box

// The one space of the game.
extern cpSpace* physics_space;

// Creates the space (gravity (0, 600), 10 iterations) and the four boundary
// segments "FLOORSHAPE", "LEFTSHAPE", "RIGHTSHAPE" and "TOPSHAPE" on the
// space's static body; each segment's user data is its name. The floor lies
// on the top edge of the "GROUND" entity, so the scene is made first. False
// when no space was made.
bool physics_world_create();

cpSpace* physics_set_space(cpSpace* space);
cpSpace* physics_get_space();

// A body of that mass and infinite moment (it never turns), centred on the
// entity's current frame, added to the space.
cpBody* physics_body_create(Entity* entity, float mass);

// The box of the entity's current frame on that body, with the given
// elasticity, friction, collision type and user data; stored in
// Entity.shape and added to the space.
cpShape* physics_box_shape_create(Entity* entity, cpBody* body, float elasticity, float friction,
                                  int collision_type, void* data);

// physics_body_create followed by physics_box_shape_create. Null when no
// shape was made.
cpShape* physics_attach(Entity* entity, float mass, float elasticity, float friction, int collision_type,
                        void* data);

// Takes the entity's body and box out of the space and frees both;
// Entity.shape becomes null and the entity itself is left to the caller.
// Safe while the space is locked (inside a step or a visit of its shapes):
// the box's user data is cleared at once, so a visit going on skips it, and
// the removal and freeing wait until the lock is released.
void physics_detach(Entity* entity);
