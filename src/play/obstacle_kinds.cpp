#include "play/obstacle_kinds.h"

#include <chipmunk/chipmunk.h>

#include <array>
#include <string_view>

#include "core/list.h"
#include "play/behaviours.h"

using enum ObstacleContact;

constexpr ObstacleKind OBSTACLE_KINDS[OBSTACLE_KIND_COUNT] = {
    // name, spawn y, high spawn y, frames, frame count, first frame,
    // roll {order, n, k}, behaviour, contact, points
    {"AMEAN", 450, {}, {"AMEAN_1", "AMEAN_2", "AMEAN_3"}, 3, "AMEAN_1", {1, 1000, 76}, amean_update, DEFEATABLE, 2},
    {"BRICK_WALL", 450, 400, {"BRICK_WALL"}, 1, "BRICK_WALL", {2, 1000, 112}, brick_wall_update, WALL, 0},
    {"CLAMP", 0, {}, {"CLAMP_OPEN", "CLAMP_CLOSE", "ARM"}, 3, "CLAMP_OPEN", {6, 5000, 12}, clamp_update, CLAMP, 0},
    {"STEEL_WALL", 450, 380, {"STEEL_WALL"}, 1, "STEEL_WALL", {3, 500, 255}, steel_wall_update, WALL, 0},
    {"FLYING_FIST", 410, {}, {"FLYING_FIST"}, 1, "FLYING_FIST", {5, 1000, 456}, flying_fist_update, PUSH, 0},
    {"SPIKES", 475, {}, {"SPIKES"}, 1, "SPIKES", {4, 1000, 305}, spikes_update, HIT, 0},
    {"RAW", 465, {}, {"RAW_1", "RAW_2", "LAZER"}, 3, "RAW_1", {7, 1000, 91}, raw_update, DEFEATABLE, 10},
    {"PLANT", 465, {}, {"PLANT_1", "PLANT_2", "STEM"}, 3, "PLANT_2", {8, 1000, 945}, plant_update, DEFEATABLE, 6},
};

namespace {

// What the rest of the play world takes for granted about a row. A missing
// behaviour cannot be caught here: under the sanitizers a function's address
// is not a constant.
constexpr bool kind_is_whole(const ObstacleKind& kind)
{
    if (kind.name == nullptr || std::string_view(kind.name).empty())
        return false;
    if (kind.frame_count < 1 || kind.frame_count > OBSTACLE_MAX_FRAMES || kind.first_frame == nullptr)
        return false;
    bool first_frame_listed = false;
    for (int i = 0; i < kind.frame_count; ++i) {
        if (kind.frames[i] == nullptr)
            return false;
        first_frame_listed = first_frame_listed || names_equal(kind.frames[i], kind.first_frame);
    }
    // A roll with a k outside 1..n could never hit.
    bool roll_can_hit = kind.roll.n >= 1 && kind.roll.k >= 1 && kind.roll.k <= kind.roll.n;
    // The wall contact tells high from low by the high position; points are
    // only won by defeating.
    bool wall_has_heights = (kind.contact == WALL) == kind.high_spawn_y.has_value();
    bool points_won = kind.points == 0 || kind.contact == DEFEATABLE;
    return first_frame_listed && roll_can_hit && wall_has_heights && points_won;
}

constexpr bool kinds_are_whole()
{
    for (int i = 0; i < OBSTACLE_KIND_COUNT; ++i) {
        if (!kind_is_whole(OBSTACLE_KINDS[i]))
            return false;
        for (int j = 0; j < i; ++j)
            if (names_equal(OBSTACLE_KINDS[i].name, OBSTACLE_KINDS[j].name))
                return false;
    }
    return true;
}

// Every order from 1 to the number of kinds, each once.
constexpr bool roll_orders_are_a_sequence()
{
    std::array<int, OBSTACLE_KIND_COUNT + 1> seen{};
    for (const ObstacleKind& kind : OBSTACLE_KINDS) {
        if (kind.roll.order < 1 || kind.roll.order > OBSTACLE_KIND_COUNT || seen[kind.roll.order] != 0)
            return false;
        seen[kind.roll.order] = 1;
    }
    return true;
}

static_assert(kinds_are_whole(), "an obstacle kind's row is incomplete or its name is taken");
static_assert(roll_orders_are_a_sequence(), "the spawner's roll orders must run from 1 without gaps");

constexpr std::array<const ObstacleKind*, OBSTACLE_KIND_COUNT> kinds_by_roll_order()
{
    std::array<const ObstacleKind*, OBSTACLE_KIND_COUNT> rolls{};
    for (const ObstacleKind& kind : OBSTACLE_KINDS)
        rolls[kind.roll.order - 1] = &kind;
    return rolls;
}

} // namespace

constexpr std::array<const ObstacleKind*, OBSTACLE_KIND_COUNT> OBSTACLE_ROLLS = kinds_by_roll_order();

const ObstacleKind* obstacle_kind_named(const char* name)
{
    for (const ObstacleKind& kind : OBSTACLE_KINDS)
        if (names_equal(kind.name, name))
            return &kind;
    return nullptr;
}

int obstacle_kind_slot(const ObstacleKind* kind)
{
    return (int)(kind - OBSTACLE_KINDS);
}

// The box's user data is its Entity, so the kind rides on the body.
void obstacle_kind_attach(cpShape* shape, const ObstacleKind* kind)
{
    cpBodySetUserData(cpShapeGetBody(shape), const_cast<ObstacleKind*>(kind));
}

const ObstacleKind* obstacle_kind_of(const cpShape* shape)
{
    cpBody* body = shape != nullptr ? cpShapeGetBody(shape) : nullptr;
    return body != nullptr ? static_cast<const ObstacleKind*>(cpBodyGetUserData(body)) : nullptr;
}
