/*
 * Spawning, counting and removing obstacles all go through a kind's row: obstacle_spawner_update
 * rolls the kinds in OBSTACLE_ROLLS order and hands a hit to obstacle_spawn_kind, which makes the
 * entity, its body and box, and tags the body with the row. Removal reads that tag to find which
 * count to lower. obstacle_counts and the cooldown state are shared by these calls, and
 * spawner_reset clears both.
 */
#include "play/obstacles.h"

#include "core/entity.h"
#include "play/physics.h"
#include "play/player.h"
#include "play/random.h"

int obstacle_counts[OBSTACLE_KIND_COUNT] = {};

static bool spawn_cooldown = false;
static int spawn_cooldown_counter = 0;

// Declared in tests/support/test_only_hooks.h: the game reaches a kind's
// count through its row.
int obstacle_kind_index(const char* name)
{
    const ObstacleKind* kind = obstacle_kind_named(name);
    return kind != nullptr ? obstacle_kind_slot(kind) : -1;
}

// A wall stands high on an even draw and low on an odd one; the other kinds
// stand at one height and draw nothing.
static float spawn_y_of(const ObstacleKind& kind)
{
    if (kind.high_spawn_y.has_value() && random_draw() % 2 == 0)
        return *kind.high_spawn_y;
    return kind.spawn_y;
}

static Entity* obstacle_spawn_kind(const ObstacleKind& kind)
{
    // The count goes up before the entity exists, so each failure path below must take it back
    // down.
    int& count = obstacle_counts[obstacle_kind_slot(&kind)];
    count += 1;
    Entity* e = entity_create(kind.name, kind.frames, kind.frame_count, nullptr, nullptr, nullptr, 0,
                              kind.first_frame, OBSTACLE_SPAWN_X, spawn_y_of(kind), 3, 0, 0, ENTITY_CREATED, true);
    if (e == nullptr) {
        count -= 1;
        return nullptr;
    }
    cpShape* box = physics_attach(e, OBSTACLE_MASS, OBSTACLE_ELASTICITY, OBSTACLE_FRICTION, COLLISION_OBSTACLE, e);
    if (box == nullptr) {
        // An obstacle without a body would never move nor leave: take it back.
        entity_destroy(e);
        count -= 1;
        return nullptr;
    }
    obstacle_kind_attach(box, &kind);
    return e;
}

Entity* obstacle_spawn(const char* kind)
{
    const ObstacleKind* row = obstacle_kind_named(kind);
    return row != nullptr ? obstacle_spawn_kind(*row) : nullptr;
}

void obstacle_destroy(Entity* obstacle)
{
    if (obstacle == nullptr)
        return;
    // The kind is read before physics_detach, because detaching clears obstacle->shape; a box
    // without a kind lowers no count.
    if (const ObstacleKind* kind = obstacle_kind_of(obstacle->shape))
        obstacle_counts[obstacle_kind_slot(kind)] -= 1;
    physics_detach(obstacle);
    entity_destroy(obstacle);
}

void obstacles_destroy_type(const char* kind)
{
    const ObstacleKind* row = obstacle_kind_named(kind);
    if (row == nullptr)
        return;
    // Each pass searches afresh because the previous match has just been destroyed; the loop ends
    // once no entity of that name is left.
    for (Entity* e = entity_find(row->name); e != nullptr; e = entity_find(row->name)) {
        physics_detach(e);
        entity_destroy(e);
    }
    obstacle_counts[obstacle_kind_slot(row)] = 0;
}

void obstacles_destroy_all()
{
    for (const ObstacleKind& kind : OBSTACLE_KINDS)
        obstacles_destroy_type(kind.name);
    for (int& count : obstacle_counts)
        count = 0;
}

void spawner_reset()
{
    obstacles_destroy_all();
    spawn_cooldown = false;
    spawn_cooldown_counter = 0;
}

void obstacle_spawner_update()
{
    if (spawn_cooldown) {
        spawn_cooldown_counter += 1;
        // The spawning update sets the flag, then 120 later updates count up and rest, and the
        // spawner rolls again on the update after.
        if (spawn_cooldown_counter >= SPAWN_COOLDOWN_FRAMES) {
            spawn_cooldown_counter = 0;
            spawn_cooldown = false;
        }
        return;
    }
    for (const ObstacleKind* kind : OBSTACLE_ROLLS) {
        // random_int is drawn before run_started is tested, so rolls use up random draws even
        // before the run starts.
        if (random_int(kind->roll.n) == kind->roll.k && run_started) {
            obstacle_spawn_kind(*kind);
            spawn_cooldown = true;
            return;
        }
    }
}
