#include "play/obstacles.h"

#include <cstring>

#include "core/entity.h"
#include "play/physics.h"
#include "play/player.h"
#include "play/random.h"

namespace {

struct ObstacleKind {
    const char* name;
    float spawn_y; // the low position of the two walls
    const char* frames[3];
    int frame_count;
    const char* first_frame;
};

// In the order of obstacle_counts, which is also the order of removal.
const ObstacleKind KINDS[OBSTACLE_KIND_COUNT] = {
    {"AMEAN", 450, {"AMEAN_1", "AMEAN_2", "AMEAN_3"}, 3, "AMEAN_1"},
    {"BRICK_WALL", 450, {"BRICK_WALL"}, 1, "BRICK_WALL"},
    {"CLAMP", 0, {"CLAMP_OPEN", "CLAMP_CLOSE", "ARM"}, 3, "CLAMP_OPEN"},
    {"STEEL_WALL", 450, {"STEEL_WALL"}, 1, "STEEL_WALL"},
    {"FLYING_FIST", 410, {"FLYING_FIST"}, 1, "FLYING_FIST"},
    {"SPIKES", 475, {"SPIKES"}, 1, "SPIKES"},
    {"RAW", 465, {"RAW_1", "RAW_2", "LAZER"}, 3, "RAW_1"},
    {"PLANT", 465, {"PLANT_1", "PLANT_2", "STEM"}, 3, "PLANT_2"},
};

constexpr float BRICK_WALL_HIGH_Y = 400.0f;
constexpr float STEEL_WALL_HIGH_Y = 380.0f;

// The spawner's rolls, in the order they are made: a roll hits when
// random_int(n) gives k.
struct SpawnRoll {
    const char* kind;
    int n;
    int k;
};

const SpawnRoll ROLLS[] = {
    {"AMEAN", 1000, 76},      {"BRICK_WALL", 1000, 112}, {"STEEL_WALL", 500, 255}, {"SPIKES", 1000, 305},
    {"FLYING_FIST", 1000, 456}, {"CLAMP", 5000, 12},     {"RAW", 1000, 91},        {"PLANT", 1000, 945},
};

} // namespace

int obstacle_counts[OBSTACLE_KIND_COUNT] = {};

static bool spawn_cooldown = false;
static int spawn_cooldown_counter = 0;

int obstacle_kind_index(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < OBSTACLE_KIND_COUNT; ++i)
        if (std::strcmp(KINDS[i].name, name) == 0)
            return i;
    return -1;
}

// The walls stand high on an even draw and low on an odd one.
static bool wall_stands_high()
{
    return random_draw() % 2 == 0;
}

Entity* obstacle_spawn(const char* kind)
{
    int slot = obstacle_kind_index(kind);
    if (slot < 0)
        return nullptr;
    const ObstacleKind& k = KINDS[slot];
    obstacle_counts[slot] += 1;

    float y = k.spawn_y;
    if (slot == obstacle_kind_index("BRICK_WALL") && wall_stands_high())
        y = BRICK_WALL_HIGH_Y;
    else if (slot == obstacle_kind_index("STEEL_WALL") && wall_stands_high())
        y = STEEL_WALL_HIGH_Y;

    Entity* e = entity_create(k.name, k.frames, k.frame_count, nullptr, nullptr, nullptr, 0, k.first_frame,
                              OBSTACLE_SPAWN_X, y, 3, 0, 0, ENTITY_CREATED, true);
    if (e == nullptr) {
        obstacle_counts[slot] -= 1;
        return nullptr;
    }
    if (physics_attach(e, OBSTACLE_MASS, OBSTACLE_ELASTICITY, OBSTACLE_FRICTION, COLLISION_OBSTACLE, e) == nullptr) {
        // An obstacle without a body would never move nor leave: take it back.
        entity_destroy(e);
        obstacle_counts[slot] -= 1;
        return nullptr;
    }
    return e;
}

void obstacle_destroy(Entity* obstacle)
{
    if (obstacle == nullptr)
        return;
    int slot = obstacle_kind_index(obstacle->name);
    if (slot >= 0)
        obstacle_counts[slot] -= 1;
    physics_detach(obstacle);
    entity_destroy(obstacle);
}

void obstacles_destroy_type(const char* kind)
{
    int slot = obstacle_kind_index(kind);
    if (slot < 0)
        return;
    const char* name = KINDS[slot].name;
    for (Entity* e = entity_find(name); e != nullptr; e = entity_find(name)) {
        physics_detach(e);
        entity_destroy(e);
    }
    obstacle_counts[slot] = 0;
}

void obstacles_destroy_all()
{
    for (const ObstacleKind& k : KINDS)
        obstacles_destroy_type(k.name);
    for (int& count : obstacle_counts)
        count = 0;
}

void obstacle_spawner_update()
{
    if (spawn_cooldown) {
        spawn_cooldown_counter += 1;
        if (spawn_cooldown_counter >= SPAWN_COOLDOWN_FRAMES) {
            spawn_cooldown_counter = 0;
            spawn_cooldown = false;
        }
        return;
    }
    for (const SpawnRoll& roll : ROLLS) {
        if (random_int(roll.n) == roll.k && run_started) {
            obstacle_spawn(roll.kind);
            spawn_cooldown = true;
            return;
        }
    }
}
