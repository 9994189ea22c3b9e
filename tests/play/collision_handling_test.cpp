// What a contact means, decided inside the real physics step: one case per
// row of the figure-against-obstacle and boundary tables, the rule that a
// decision holds until the shapes separate, and at most one life and one
// removal per obstacle and step.
#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "obstacle_fixture.h"
#include "play/collisions.h"

namespace {

class Collisions : public PlayWorld {
protected:
    // Puts the obstacle's box a few pixels into the figure's right side, high
    // in the air, both at rest.
    void touch(Entity* player, Entity* obstacle, double overlap = 4)
    {
        cpVect p = box_size(player);
        cpVect o = box_size(obstacle);
        body_put(player, 300, 200);
        body_put(obstacle, 300 + p.x / 2 + o.x / 2 - overlap, 200);
    }

    void part(Entity* obstacle)
    {
        body_put(obstacle, 600, 200);
    }
};

// Whether the step left a processed contact between the two bodies.
bool in_contact(Entity* a, Entity* b)
{
    struct Search {
        cpBody* other;
        bool found;
    } search{body_of(b), false};
    cpBodyEachArbiter(
        body_of(a),
        [](cpBody*, cpArbiter* arb, void* data) {
            auto* s = static_cast<Search*>(data);
            CP_ARBITER_GET_BODIES(arb, first, second);
            if (first == s->other || second == s->other)
                s->found = true;
        },
        &search);
    return search.found;
}

// Whether the step left a processed contact between the body and the
// boundary segment of that name.
bool on_segment(Entity* e, const char* segment)
{
    struct Search {
        const char* name;
        bool found;
    } search{segment, false};
    cpBodyEachArbiter(
        body_of(e),
        [](cpBody*, cpArbiter* arb, void* data) {
            auto* s = static_cast<Search*>(data);
            CP_ARBITER_GET_SHAPES(arb, mine, other);
            (void)mine;
            const char* name = static_cast<const char*>(cpShapeGetUserData(other));
            if ((int)cpShapeGetCollisionType(other) == COLLISION_STATIC && name != nullptr &&
                std::string(name) == s->name)
                s->found = true;
        },
        &search);
    return search.found;
}

constexpr float SPAWN_Y = NAN;

struct PlayerObstacleRow {
    const char* name;
    const char* kind;
    float obstacle_y;    // NAN: where it spawned
    int player_flags;
    float player_bottom; // the figure's Entity.y plus its frame's height
    bool processed;
    int lives_lost;
    int points;
    bool removed;
};

} // namespace

TEST_F(Collisions, FigureAgainstObstacle)
{
    const PlayerObstacleRow rows[] = {
        {"blinking figure passes spikes", "SPIKES", SPAWN_Y, PLAYER_BLINK, 500, false, 0, 0, false},
        {"blinking figure passes an attacked AMEAN", "AMEAN", SPAWN_Y, PLAYER_BLINK | PLAYER_ATTACK, 500, false, 0, 0,
         false},
        {"high brick wall slid under", "BRICK_WALL", 400, PLAYER_SLIDE, 510, false, 0, 0, false},
        {"high brick wall run into", "BRICK_WALL", 400, 0, 510, true, 1, 0, false},
        {"high brick wall, attack makes no difference", "BRICK_WALL", 404.5f, PLAYER_ATTACK, 510, true, 1, 0, false},
        {"low brick wall touched below its top", "BRICK_WALL", 450, 0, 450.5f, true, 1, 0, false},
        {"low brick wall landed on", "BRICK_WALL", 450, 0, 450, true, 0, 0, false},
        {"brick wall at 404.5 is high", "BRICK_WALL", 404.5f, PLAYER_SLIDE, 404, false, 0, 0, false},
        {"brick wall at 405 is low, even when sliding", "BRICK_WALL", 405, PLAYER_SLIDE, 405, true, 0, 0, false},
        {"clamp slid under", "CLAMP", SPAWN_Y, PLAYER_SLIDE, 510, false, 0, 0, false},
        {"clamp catches the figure", "CLAMP", SPAWN_Y, 0, 510, true, 1, 0, false},
        {"high steel wall slid under", "STEEL_WALL", 380, PLAYER_SLIDE, 510, false, 0, 0, false},
        {"high steel wall run into", "STEEL_WALL", 384.5f, 0, 510, true, 1, 0, false},
        {"steel wall at 384.5 is high", "STEEL_WALL", 384.5f, PLAYER_SLIDE, 384, false, 0, 0, false},
        {"low steel wall touched below its top", "STEEL_WALL", 385, PLAYER_SLIDE, 510, true, 1, 0, false},
        {"low steel wall landed on", "STEEL_WALL", 450, 0, 449, true, 0, 0, false},
        {"flying fist pushes a sliding figure", "FLYING_FIST", SPAWN_Y, PLAYER_SLIDE, 510, true, 0, 0, false},
        {"flying fist hits", "FLYING_FIST", SPAWN_Y, PLAYER_ATTACK, 510, true, 1, 0, false},
        {"spikes always hit", "SPIKES", SPAWN_Y, PLAYER_SLIDE | PLAYER_ATTACK, 400, true, 1, 0, false},
        {"dead figure is hit again", "SPIKES", SPAWN_Y, PLAYER_DEAD, 510, true, 1, 0, false},
        {"attacked AMEAN", "AMEAN", SPAWN_Y, PLAYER_ATTACK, 510, true, 0, 2, true},
        {"attacked PLANT", "PLANT", SPAWN_Y, PLAYER_ATTACK | PLAYER_SLIDE, 510, true, 0, 6, true},
        {"attacked RAW", "RAW", SPAWN_Y, PLAYER_ATTACK, 510, true, 0, 10, true},
        {"AMEAN hits", "AMEAN", SPAWN_Y, PLAYER_SLIDE, 510, true, 1, 0, false},
        {"PLANT hits", "PLANT", SPAWN_Y, 0, 510, true, 1, 0, false},
        {"RAW hits", "RAW", SPAWN_Y, 0, 510, true, 1, 0, false},
    };
    for (const PlayerObstacleRow& row : rows) {
        SCOPED_TRACE(row.name);
        clean();
        Entity* player = test_player_create(50, 0, true);
        Entity* obstacle = obstacle_spawn(row.kind);
        ASSERT_TRUE(player && obstacle);
        if (!std::isnan(row.obstacle_y))
            obstacle->y = row.obstacle_y;
        player->y = row.player_bottom - player->frame->height;
        player->flags = ENTITY_CREATED | row.player_flags;
        touch(player, obstacle);

        step();

        EXPECT_EQ(lives, 3 - row.lives_lost);
        EXPECT_EQ(score, row.points);
        EXPECT_EQ((player->flags & PLAYER_DEAD) != 0, row.lives_lost > 0 || (row.player_flags & PLAYER_DEAD));
        if (row.removed) {
            EXPECT_EQ(entity_find(row.kind), nullptr);
            EXPECT_EQ(obstacle_counts[obstacle_kind_index(row.kind)], 0);
            continue;
        }
        ASSERT_EQ(entity_find(row.kind), obstacle);
        EXPECT_EQ(in_contact(player, obstacle), row.processed);
        if (std::string(row.kind) == "CLAMP")
            EXPECT_EQ((obstacle->flags & CLAMP_CLOSED) != 0, row.lives_lost > 0);
        else
            EXPECT_EQ(obstacle->flags, ENTITY_CREATED);
    }
}

TEST_F(Collisions, BoundaryAgainstFigureAndObstacles)
{
    struct Row {
        const char* segment;
        double x;
        double y;
        const char* body; // "player", "dead player" or an obstacle kind
        bool processed;
    };
    const Row rows[] = {
        {"FLOORSHAPE", 400, 510, "player", true},  {"FLOORSHAPE", 1100, 510, "AMEAN", true},
        {"TOPSHAPE", 400, 0, "player", true},      {"TOPSHAPE", 400, 0, "CLAMP", true},
        {"LEFTSHAPE", 0, 300, "player", true},     {"LEFTSHAPE", 0, 300, "dead player", false},
        {"LEFTSHAPE", 0, 300, "FLYING_FIST", false}, {"RIGHTSHAPE", 800, 300, "player", false},
        {"RIGHTSHAPE", 800, 300, "dead player", false}, {"RIGHTSHAPE", 800, 300, "SPIKES", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.segment) + " against " + row.body);
        clean();
        std::string body = row.body;
        Entity* e = nullptr;
        if (body == "player" || body == "dead player") {
            e = test_player_create(50, 0, true);
            if (body == "dead player")
                e->flags |= PLAYER_DEAD;
        } else {
            e = obstacle_spawn(row.body);
        }
        ASSERT_NE(e, nullptr);
        body_put(e, row.x, row.y);

        step();

        EXPECT_EQ(on_segment(e, row.segment), row.processed);
        EXPECT_EQ(lives, 3);
    }
}

// A decision taken at the first touch holds for the whole overlap: an
// ignored pair stays ignored after the blink has ended, and comes back to
// the table only once the shapes have separated.
TEST_F(Collisions, AnIgnoredContactStaysIgnoredUntilTheShapesSeparate)
{
    Entity* player = test_player_create(50, 0, true);
    Entity* spikes = obstacle_spawn("SPIKES");
    ASSERT_TRUE(player && spikes);
    player->flags |= PLAYER_BLINK;
    touch(player, spikes, 10);
    step();
    EXPECT_FALSE(in_contact(player, spikes));

    entity_clear_flags(player, PLAYER_BLINK);
    for (int i = 0; i < 10; ++i) {
        step();
        ASSERT_FALSE(in_contact(player, spikes)) << "step " << i;
    }
    EXPECT_EQ(lives, 3);

    part(spikes);
    step();
    touch(player, spikes, 10);
    step();
    EXPECT_EQ(lives, 2);
    EXPECT_TRUE(in_contact(player, spikes));
}

// A processed contact is not decided again while it lasts: a figure resting
// on spikes loses one life, not one per step.
TEST_F(Collisions, AContactThatGoesOnCostsOneLife)
{
    Entity* player = test_player_create(50, 0, true);
    Entity* spikes = obstacle_spawn("SPIKES");
    ASSERT_TRUE(player && spikes);
    cpVect s = box_size(spikes);
    cpVect p = box_size(player);
    body_put(spikes, 400, 510 - s.y / 2);
    body_put(player, 400, 510 - s.y - p.y / 2 + 0.5);
    for (int i = 0; i < 120; ++i) {
        step();
        ASSERT_TRUE(in_contact(player, spikes)) << "step " << i;
        entity_clear_flags(player, PLAYER_DEAD);
    }
    EXPECT_EQ(lives, 2);
}

// Hits and defeats are keyed by the obstacle: two boxes of the figure
// meeting one obstacle in the same step cost one life, or remove and score
// it once; two obstacles cost two lives.
TEST_F(Collisions, OneLifeAndOneRemovalPerObstacleAndStep)
{
    Entity* player = test_player_create(50, 0, true);
    ASSERT_NE(player, nullptr);
    // A second box of the figure, on a body of its own, in the same place;
    // its entity stays out of the list, so "STICKMAN" is the first.
    Entity* twin = test_player_create(50, 0, true);
    ASSERT_NE(twin, nullptr);
    clist::unlink(&entity_list, twin);

    Entity* fist = obstacle_spawn("FLYING_FIST");
    ASSERT_NE(fist, nullptr);
    touch(player, fist);
    touch(twin, fist);
    step();
    EXPECT_EQ(lives, 2) << "one obstacle, one life";
    EXPECT_TRUE(in_contact(player, fist));
    EXPECT_TRUE(in_contact(twin, fist));

    lives = 3;
    entity_set_flags(player, PLAYER_ATTACK);
    Entity* amean = obstacle_spawn("AMEAN");
    ASSERT_NE(amean, nullptr);
    part(fist);
    touch(player, amean);
    touch(twin, amean);
    step();
    EXPECT_EQ(score, 2);
    EXPECT_EQ(entity_find("AMEAN"), nullptr);
    EXPECT_EQ(obstacle_counts[obstacle_kind_index("AMEAN")], 0);
    EXPECT_EQ(lives, 3);

    entity_clear_flags(player, PLAYER_ATTACK);
    Entity* spikes = obstacle_spawn("SPIKES");
    ASSERT_NE(spikes, nullptr);
    body_put(twin, 100, 100);
    touch(player, fist);
    touch(player, spikes);
    step();
    EXPECT_EQ(lives, 1) << "two obstacles, two lives";

    physics_detach(twin);
    clist::append(&entity_list, twin);
    entity_destroy(twin);
}

// After a reset the pair collides as the library does by default until
// the next frame of play registers it again.
TEST_F(Collisions, TheFigureObstacleHandlerCanBeTakenOutAndPutBack)
{
    collision_handler_player_obstacle_remove(space);
    Entity* player = test_player_create(50, 0, true);
    Entity* amean = obstacle_spawn("AMEAN");
    ASSERT_TRUE(player && amean);
    player->flags |= PLAYER_BLINK | PLAYER_ATTACK;
    touch(player, amean);
    step();
    EXPECT_TRUE(in_contact(player, amean)) << "processed, though the figure blinks";
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(entity_find("AMEAN"), amean);

    // The boundary pairs stay.
    Entity* fist = obstacle_spawn("FLYING_FIST");
    ASSERT_NE(fist, nullptr);
    body_put(fist, 800, 300);
    step();
    EXPECT_FALSE(on_segment(fist, "RIGHTSHAPE"));

    collision_handlers_register(space);
    entity_clear_flags(player, PLAYER_BLINK);
    part(amean);
    step();
    touch(player, amean);
    step();
    EXPECT_EQ(score, 2);
    EXPECT_EQ(entity_find("AMEAN"), nullptr);
}

TEST_F(Collisions, StubCallbacksAcceptAndDoNothing)
{
    EXPECT_TRUE(player_obstacle_stub_accept(nullptr, nullptr, nullptr));
    EXPECT_TRUE(static_stub_accept(nullptr, nullptr, nullptr));
    player_obstacle_stub_a(nullptr, nullptr, nullptr);
    player_obstacle_stub_b(nullptr, nullptr, nullptr);
    static_stub_a(nullptr, nullptr, nullptr);
    static_stub_b(nullptr, nullptr, nullptr);
    static_stub_c(nullptr, nullptr, nullptr);
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(score, 0);
}
