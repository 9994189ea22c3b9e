// The obstacle kinds, one row each: what an obstacle of the kind is made
// with, how often the spawner makes it, what it does every update, what the
// figure's touch means and what defeating it is worth. Spawning, the update
// of the moving shapes and the collision callbacks all read an obstacle's
// row, which its body carries from its spawn on. A new kind is one more row
// plus its behaviour function.
#pragma once

#include <array>
#include <optional>

struct cpShape;
struct Entity;

constexpr int OBSTACLE_KIND_COUNT = 8;
constexpr int OBSTACLE_MAX_FRAMES = 3;

// What the figure's first touch of an obstacle means. A blinking figure
// passes every obstacle, whatever its kind.
enum class ObstacleContact {
    WALL,       // standing high: slid under, else a hit; standing low: stood on from above, else a hit
    CLAMP,      // slid under, else it closes on the figure: a hit
    PUSH,       // pushes the figure always, and costs a life unless the figure slides
    HIT,        // always a hit
    DEFEATABLE, // an attack defeats it for its points, else a hit
};

// One roll of the spawner: random_int(n) hits when it gives k. The spawner
// rolls for the kinds by ascending order, 1 first.
struct ObstacleRoll {
    int order;
    int n;
    int k;
};

struct ObstacleKind {
    const char* name; // the name of every obstacle of the kind
    float spawn_y;    // top edge at spawn; a wall's low position
    // A wall's high position: a spawn draws once more and stands the wall
    // there on an even value. Walls are the kinds that have one.
    std::optional<float> high_spawn_y;
    const char* frames[OBSTACLE_MAX_FRAMES]; // the frame list, in order
    int frame_count;
    const char* first_frame; // the current frame at spawn
    ObstacleRoll roll;
    void (*update)(Entity* obstacle); // once per update of play
    ObstacleContact contact;
    int points; // for defeating it
};

// The kinds in the order of obstacle_counts, which is also the order in
// which obstacles_destroy_all removes them.
extern const ObstacleKind OBSTACLE_KINDS[OBSTACLE_KIND_COUNT];

// The kinds in the order in which the spawner rolls for them.
extern const std::array<const ObstacleKind*, OBSTACLE_KIND_COUNT> OBSTACLE_ROLLS;

// The kind of that name, or null for a name that is no kind.
const ObstacleKind* obstacle_kind_named(const char* name);

// The kind's place in OBSTACLE_KINDS and obstacle_counts.
int obstacle_kind_slot(const ObstacleKind* kind);

// Gives the obstacle's box (through its body) its kind; obstacle_spawn does
// it once the body is made.
void obstacle_kind_attach(cpShape* shape, const ObstacleKind* kind);

// The kind that the box was spawned with; null for any box that
// obstacle_spawn did not make.
const ObstacleKind* obstacle_kind_of(const cpShape* shape);
