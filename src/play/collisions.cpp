#include "play/collisions.h"

#include "core/entity.h"
#include "core/list.h"
#include "play/obstacle_kinds.h"
#include "play/obstacles.h"
#include "play/physics.h"
#include "play/screen_logic.h"

// A wall stands high, and the figure slides under it, while its top is
// less than 5 pixels below its high spawn position; lower walls are jumped
// onto.
constexpr float WALL_HIGH_TOLERANCE = 5.0f;

static bool named(const void* data, const char* name)
{
    return names_equal(static_cast<const char*>(data), name);
}

static void register_hit(cpSpace* space, cpShape* obstacle_shape)
{
    cpSpaceAddPostStepCallback(space, on_player_hit, obstacle_shape, nullptr);
}

static void register_kill(cpSpace* space, cpShape* obstacle_shape)
{
    cpSpaceAddPostStepCallback(space, on_obstacle_killed, obstacle_shape, nullptr);
}

// A wall passed under when it stands high and the figure slides; one stood
// on when it stands low and the figure's bottom is at or above its top.
static cpBool wall_touched(cpSpace* space, cpShape* wall_shape, const Entity* player, const Entity* wall,
                           const ObstacleKind& kind)
{
    if (wall->y < *kind.high_spawn_y + WALL_HIGH_TOLERANCE) {
        if (player->flags & PLAYER_SLIDE)
            return cpFalse;
        register_hit(space, wall_shape);
        return cpTrue;
    }
    float player_height = player->frame != nullptr ? player->frame->height : 0;
    if (player->y + player_height > wall->y)
        register_hit(space, wall_shape);
    return cpTrue;
}

cpBool on_player_obstacle_begin(cpArbiter* arbiter, cpSpace* space, cpDataPointer data)
{
    (void)data;
    CP_ARBITER_GET_SHAPES(arbiter, player_shape, obstacle_shape);
    Entity* player = entity_find(static_cast<const char*>(cpShapeGetUserData(player_shape)));
    Entity* obstacle = static_cast<Entity*>(cpShapeGetUserData(obstacle_shape));
    if (player == nullptr || obstacle == nullptr || obstacle->name == nullptr)
        return cpTrue;

    if (player->flags & PLAYER_BLINK)
        return cpFalse;

    const ObstacleKind* kind = obstacle_kind_of(obstacle_shape);
    // A box that no spawn gave a kind falls to an attack.
    switch (kind != nullptr ? kind->contact : ObstacleContact::DEFEATABLE) {
    case ObstacleContact::WALL:
        return wall_touched(space, obstacle_shape, player, obstacle, *kind);
    case ObstacleContact::CLAMP:
        if (player->flags & PLAYER_SLIDE)
            return cpFalse;
        entity_set_flags(obstacle, CLAMP_CLOSED);
        register_hit(space, obstacle_shape);
        return cpTrue;
    case ObstacleContact::PUSH:
        // Sliding under it costs nothing, but it still pushes.
        if (!(player->flags & PLAYER_SLIDE))
            register_hit(space, obstacle_shape);
        return cpTrue;
    case ObstacleContact::HIT:
        register_hit(space, obstacle_shape);
        return cpTrue;
    case ObstacleContact::DEFEATABLE:
        if (player->flags & PLAYER_ATTACK)
            register_kill(space, obstacle_shape);
        else
            register_hit(space, obstacle_shape);
        return cpTrue;
    }
    return cpTrue;
}

cpBool on_static_begin(cpArbiter* arbiter, cpSpace* space, cpDataPointer data)
{
    (void)space;
    (void)data;
    CP_ARBITER_GET_SHAPES(arbiter, segment, box);
    const void* side = cpShapeGetUserData(segment);
    if ((int)cpShapeGetCollisionType(box) == COLLISION_PLAYER && named(side, "LEFTSHAPE")) {
        // The living figure is held on the screen; a dead one may be pushed
        // out of it.
        Entity* player = entity_find(static_cast<const char*>(cpShapeGetUserData(box)));
        return (player != nullptr && (player->flags & PLAYER_DEAD)) ? cpFalse : cpTrue;
    }
    return (named(side, "FLOORSHAPE") || named(side, "TOPSHAPE")) ? cpTrue : cpFalse;
}

void on_player_hit(cpSpace* space, void* key, void* data)
{
    (void)space;
    (void)key;
    (void)data;
    Entity* player = entity_find("STICKMAN");
    lives -= 1;
    if (player != nullptr)
        entity_set_flags(player, PLAYER_DEAD);
}

void on_obstacle_killed(cpSpace* space, void* key, void* data)
{
    (void)space;
    (void)data;
    cpShape* shape = static_cast<cpShape*>(key);
    Entity* obstacle = static_cast<Entity*>(cpShapeGetUserData(shape));
    if (obstacle == nullptr)
        return;
    if (const ObstacleKind* kind = obstacle_kind_of(shape))
        score += kind->points;
    obstacle_destroy(obstacle);
}

cpBool player_obstacle_stub_accept(cpArbiter*, cpSpace*, cpDataPointer)
{
    return cpTrue;
}

void player_obstacle_stub_a(cpArbiter*, cpSpace*, cpDataPointer) {}

void player_obstacle_stub_b(cpArbiter*, cpSpace*, cpDataPointer) {}

cpBool static_stub_accept(cpArbiter*, cpSpace*, cpDataPointer)
{
    return cpTrue;
}

void static_stub_a(cpArbiter*, cpSpace*, cpDataPointer) {}

void static_stub_b(cpArbiter*, cpSpace*, cpDataPointer) {}

void static_stub_c(cpArbiter*, cpSpace*, cpDataPointer) {}

static void handler_begin_set(cpSpace* space, int type_a, int type_b, cpCollisionBeginFunc begin)
{
    cpCollisionHandler* handler =
        cpSpaceAddCollisionHandler(space, (cpCollisionType)type_a, (cpCollisionType)type_b);
    handler->beginFunc = begin;
    handler->userData = nullptr;
}

void collision_handlers_register(cpSpace* space)
{
    if (space == nullptr)
        return;
    handler_begin_set(space, COLLISION_PLAYER, COLLISION_OBSTACLE, on_player_obstacle_begin);
    handler_begin_set(space, COLLISION_STATIC, COLLISION_OBSTACLE, on_static_begin);
    handler_begin_set(space, COLLISION_STATIC, COLLISION_PLAYER, on_static_begin);
}

// What Chipmunk's own begin function for a pair does: ask the wildcard
// handlers of both types, which accept unless someone registered others.
static cpBool library_default_begin(cpArbiter* arbiter, cpSpace* space, cpDataPointer)
{
    cpBool a = cpArbiterCallWildcardBeginA(arbiter, space);
    cpBool b = cpArbiterCallWildcardBeginB(arbiter, space);
    return a && b;
}

void collision_handler_player_obstacle_remove(cpSpace* space)
{
    if (space == nullptr)
        return;
    handler_begin_set(space, COLLISION_PLAYER, COLLISION_OBSTACLE, library_default_begin);
}
