#include "play/physics.h"

#include <chipmunk/chipmunk.h>

#include "core/entity.h"
#include "core/main_loop.h"
#include "play/scene.h"

cpSpace* physics_space = nullptr;

// The boundary's names are its segments' user data; the collision callbacks
// compare them by content.
static const char* const FLOOR_NAME = "FLOORSHAPE";
static const char* const LEFT_NAME = "LEFTSHAPE";
static const char* const RIGHT_NAME = "RIGHTSHAPE";
static const char* const TOP_NAME = "TOPSHAPE";

// How far the floor reaches beyond the right edge of the screen.
static constexpr float FLOOR_BEYOND_RIGHT = 400;

static void boundary_segment_add(cpSpace* space, cpVect a, cpVect b, const char* name)
{
    cpShape* segment = cpSegmentShapeNew(cpSpaceGetStaticBody(space), a, b, 0.0);
    cpShapeSetElasticity(segment, 0.5);
    cpShapeSetFriction(segment, 0.2);
    cpShapeSetCollisionType(segment, (cpCollisionType)COLLISION_STATIC);
    cpShapeSetUserData(segment, (cpDataPointer)name);
    cpSpaceAddShape(space, segment);
}

bool physics_world_create()
{
    cpSpace* space = cpSpaceNew();
    if (space == nullptr)
        return false;
    cpSpaceSetGravity(space, cpv(0, 600));
    cpSpaceSetIterations(space, 10);
    physics_set_space(space);

    // The floor lies on the top edge of the ground image and reaches beyond
    // the right edge, so whatever comes in from the right lands.
    Entity* ground = entity_find("GROUND");
    float floor_y = ground != nullptr ? ground->y : GROUND_TOP_Y;

    // The segments sit on the space's static body, in screen coordinates.
    boundary_segment_add(space, cpv(0, floor_y), cpv(LOGICAL_WIDTH + FLOOR_BEYOND_RIGHT, floor_y), FLOOR_NAME);
    boundary_segment_add(space, cpv(0, LOGICAL_HEIGHT), cpv(0, 0), LEFT_NAME);
    boundary_segment_add(space, cpv(LOGICAL_WIDTH, LOGICAL_HEIGHT), cpv(LOGICAL_WIDTH, 0), RIGHT_NAME);
    boundary_segment_add(space, cpv(0, 0), cpv(LOGICAL_WIDTH, 0), TOP_NAME);
    return true;
}

cpSpace* physics_set_space(cpSpace* space)
{
    physics_space = space;
    return physics_space;
}

cpSpace* physics_get_space()
{
    return physics_space;
}

cpBody* physics_body_create(Entity* entity, float mass)
{
    if (entity == nullptr || entity->frame == nullptr || physics_space == nullptr)
        return nullptr;
    float w = entity->frame->width;
    float h = entity->frame->height;
    cpBody* body = cpBodyNew((double)mass, INFINITY);
    if (body == nullptr)
        return nullptr;
    cpBodySetPosition(body, cpv(entity->x + w / 2, entity->y + h / 2));
    cpSpaceAddBody(physics_space, body);
    return body;
}

cpShape* physics_box_shape_create(Entity* entity, cpBody* body, float elasticity, float friction,
                                  int collision_type, void* data)
{
    if (entity == nullptr || entity->frame == nullptr || body == nullptr || physics_space == nullptr)
        return nullptr;
    float hw = entity->frame->width / 2;
    float hh = entity->frame->height / 2;
    const cpVect verts[4] = {cpv(-hw, -hh), cpv(-hw, hh), cpv(hw, hh), cpv(hw, -hh)};
    // Chipmunk winds the box the way it needs it.
    cpShape* shape = cpPolyShapeNew(body, 4, verts, cpTransformIdentity, 0.0);
    if (shape == nullptr)
        return nullptr;
    cpShapeSetElasticity(shape, (double)elasticity);
    cpShapeSetFriction(shape, (double)friction);
    cpShapeSetCollisionType(shape, (cpCollisionType)collision_type);
    cpShapeSetUserData(shape, data);
    entity->shape = shape;
    cpSpaceAddShape(physics_space, shape);
    return shape;
}

cpShape* physics_attach(Entity* entity, float mass, float elasticity, float friction, int collision_type,
                        void* data)
{
    cpBody* body = physics_body_create(entity, mass);
    if (body == nullptr)
        return nullptr;
    cpShape* shape = physics_box_shape_create(entity, body, elasticity, friction, collision_type, data);
    if (shape == nullptr) {
        cpSpaceRemoveBody(physics_space, body);
        cpBodyFree(body);
    }
    return shape;
}

static void body_and_shape_free(cpSpace* space, cpBody* body, cpShape* shape)
{
    if (cpSpaceContainsShape(space, shape))
        cpSpaceRemoveShape(space, shape);
    if (cpSpaceContainsBody(space, body))
        cpSpaceRemoveBody(space, body);
    cpShapeFree(shape);
    cpBodyFree(body);
}

static void on_detach_post_step(cpSpace* space, void* key, void* data)
{
    body_and_shape_free(space, static_cast<cpBody*>(key), static_cast<cpShape*>(data));
}

void physics_detach(Entity* entity)
{
    if (entity == nullptr || entity->shape == nullptr)
        return;
    cpShape* shape = entity->shape;
    cpBody* body = cpShapeGetBody(shape);
    cpSpace* space = cpShapeGetSpace(shape);
    entity->shape = nullptr;
    if (space == nullptr) {
        cpShapeFree(shape);
        cpBodyFree(body);
        return;
    }
    if (cpSpaceIsLocked(space)) {
        // Inside a step or a visit of the shapes nothing may leave the space:
        // the box stops naming its entity now (the visit skips it) and goes
        // when the lock is released.
        cpShapeSetUserData(shape, nullptr);
        cpSpaceAddPostStepCallback(space, on_detach_post_step, body, shape);
        return;
    }
    body_and_shape_free(space, body, shape);
}
