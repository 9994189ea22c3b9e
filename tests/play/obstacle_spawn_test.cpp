// Spawning, the spawner's rolls and cooldown, the counts and the removals,
// against the real bitmap registry, entity list and physics space.
#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "obstacle_fixture.h"
#include "spawner_probe.h"
#include "play/random.h"

namespace {

// Totals obstacle_counts over all kinds, so a spawn can be detected without knowing its kind.
int obstacles_counted()
{
    int total = 0;
    for (int c : obstacle_counts)
        total += c;
    return total;
}

// The eight kind names, used to check that no entity of any kind remains.
const char* const KIND_NAMES[] = {"AMEAN", "BRICK_WALL", "CLAMP", "STEEL_WALL",
                                  "FLYING_FIST", "SPIKES", "RAW", "PLANT"};

} // namespace

TEST(RandomInt, OneAlwaysGivesOne)
{
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(random_int(1), 1);
}

TEST(RandomInt, StaysWithinOneToNAndReachesBothEnds)
{
    // For n of 2 and 3, 2000 draws must reach every value from 1 to n. For 5000 only the bounds
    // are checked, because 2000 draws cannot cover every value.
    for (int n : {2, 3}) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            int v = random_int(n);
            ASSERT_GE(v, 1);
            ASSERT_LE(v, n);
            seen.insert(v);
        }
        EXPECT_EQ((int)seen.size(), n) << "n = " << n;
    }
    for (int i = 0; i < 2000; ++i) {
        int v = random_int(5000);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 5000);
    }
}

TEST(RandomInt, ReseedsBeforeEveryDraw)
{
    // Compares the first rand() after seeding with 7 against the rand() that follows random_int
    // after the same seed.
    std::srand(7);
    int plain = std::rand();
    std::srand(7);
    random_int(10);
    EXPECT_NE(std::rand(), plain);
}

using ObstacleSpawn = PlayWorld;

struct KindRow {
    const char* kind;
    std::vector<std::string> frames;
    const char* first_frame;
    // A set, because each wall kind spawns at one of two heights.
    std::set<float> spawn_y;
};

TEST_F(ObstacleSpawn, EveryKindStartsBeyondTheRightEdgeWithItsFirstFrame)
{
    const KindRow rows[] = {
        {"AMEAN", {"AMEAN_1", "AMEAN_2", "AMEAN_3"}, "AMEAN_1", {450}},
        {"BRICK_WALL", {"BRICK_WALL"}, "BRICK_WALL", {400, 450}},
        {"CLAMP", {"CLAMP_OPEN", "CLAMP_CLOSE", "ARM"}, "CLAMP_OPEN", {0}},
        {"STEEL_WALL", {"STEEL_WALL"}, "STEEL_WALL", {380, 450}},
        {"FLYING_FIST", {"FLYING_FIST"}, "FLYING_FIST", {410}},
        {"SPIKES", {"SPIKES"}, "SPIKES", {475}},
        {"RAW", {"RAW_1", "RAW_2", "LAZER"}, "RAW_1", {465}},
        {"PLANT", {"PLANT_1", "PLANT_2", "STEM"}, "PLANT_2", {465}},
    };
    for (const KindRow& row : rows) {
        SCOPED_TRACE(row.kind);
        // Taking the body count first lets the test check that a spawn adds exactly one body.
        int bodies = space_body_count(space);
        Entity* e = obstacle_spawn(row.kind);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->name, row.kind);
        // The head's prev is the list's tail, so the new obstacle must be the last entity.
        EXPECT_EQ(entity_list->prev, e) << "appended at the tail";
        EXPECT_EQ(frame_name(e), row.first_frame);
        std::vector<std::string> frames;
        clist::for_each(e->frames, [&](BitmapEntry* b) { frames.push_back(b->name); });
        EXPECT_EQ(frames, row.frames);
        // At x 805 the obstacle starts past the 800-pixel right edge.
        EXPECT_EQ(e->x, 805.0f);
        EXPECT_TRUE(row.spawn_y.count(e->y)) << "y " << e->y;
        EXPECT_EQ(e->speed, 3.0f);
        EXPECT_EQ(e->jump_impulse, 0.0f);
        EXPECT_EQ(e->counter, 0);
        EXPECT_EQ(e->flags, ENTITY_CREATED);

        ASSERT_NE(e->shape, nullptr);
        EXPECT_EQ(space_body_count(space), bodies + 1);
        cpBody* body = body_of(e);
        EXPECT_EQ(cpBodyGetMass(body), 60.0);
        // An infinite moment keeps the box from rotating.
        EXPECT_TRUE(std::isinf(cpBodyGetMoment(body)));
        cpVect c = cpBodyGetPosition(body);
        // The body's centre is the entity's top-left corner plus half the frame, and the box has
        // the frame's size.
        EXPECT_DOUBLE_EQ(c.x, 805.0 + e->frame->width / 2);
        EXPECT_DOUBLE_EQ(c.y, e->y + e->frame->height / 2);
        cpVect size = box_size(e);
        EXPECT_DOUBLE_EQ(size.x, e->frame->width);
        EXPECT_DOUBLE_EQ(size.y, e->frame->height);
        EXPECT_FLOAT_EQ((float)cpShapeGetElasticity(e->shape), 0.1f);
        EXPECT_FLOAT_EQ((float)cpShapeGetFriction(e->shape), 0.85f);
        EXPECT_EQ((int)cpShapeGetCollisionType(e->shape), COLLISION_OBSTACLE);
        EXPECT_EQ(cpShapeGetUserData(e->shape), e);
        EXPECT_EQ(obstacle_counts[obstacle_kind_index(row.kind)], 1);
    }
}

// Whatever row the kind table gains, its frames come from the registry and
// its obstacles carry that row from their spawn.
TEST_F(ObstacleSpawn, EveryRowOfTheKindTableSpawnsWithItsRow)
{
    // Walks the real table, so a new row is checked without editing this test. Each row's index
    // must equal its position in OBSTACLE_KINDS.
    for (const ObstacleKind& row : OBSTACLE_KINDS) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(row.update, nullptr) << "a kind without a behaviour";
        std::vector<std::string> listed(row.frames, row.frames + row.frame_count);
        for (const std::string& frame : listed)
            EXPECT_NE(bitmap_registry_find(frame.c_str()), nullptr) << frame << " is not in the registry";
        Entity* e = obstacle_spawn(row.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(obstacle_kind_of(e->shape), &row);
        EXPECT_EQ(obstacle_kind_index(row.name), (int)(&row - OBSTACLE_KINDS));
        std::vector<std::string> frames;
        clist::for_each(e->frames, [&](BitmapEntry* b) { frames.push_back(b->name); });
        EXPECT_EQ(frames, listed);
        EXPECT_EQ(frame_name(e), row.first_frame);
    }
    // Nothing was removed in the loop, so one obstacle per row remains.
    EXPECT_EQ(obstacles_counted(), OBSTACLE_KIND_COUNT);
}

TEST_F(ObstacleSpawn, WallsStandAtOneOfTheirTwoHeights)
{
    for (const char* kind : {"BRICK_WALL", "STEEL_WALL"}) {
        float high = std::string(kind) == "BRICK_WALL" ? 400 : 380;
        std::set<float> seen;
        // Each wall is destroyed right away, so the counts and bodies do not pile up over the 100
        // spawns. Both heights must turn up.
        for (int i = 0; i < 100; ++i) {
            Entity* e = obstacle_spawn(kind);
            ASSERT_NE(e, nullptr);
            seen.insert(e->y);
            obstacle_destroy(e);
        }
        EXPECT_EQ(seen, (std::set<float>{high, 450})) << kind;
    }
}

TEST_F(ObstacleSpawn, CountsFollowSpawnsAndRemovals)
{
    // Five spawns add five bodies. Removing one AMEAN leaves four extra, removing both CLAMPs
    // leaves two, and obstacles_destroy_all returns to the starting count.
    int bodies = space_body_count(space);
    Entity* a1 = obstacle_spawn("AMEAN");
    Entity* a2 = obstacle_spawn("AMEAN");
    ASSERT_TRUE(a1 && a2);
    ASSERT_NE(obstacle_spawn("CLAMP"), nullptr);
    ASSERT_NE(obstacle_spawn("CLAMP"), nullptr);
    ASSERT_NE(obstacle_spawn("PLANT"), nullptr);
    EXPECT_EQ(obstacle_counts[obstacle_kind_index("AMEAN")], 2);

    obstacle_destroy(a1);
    EXPECT_EQ(obstacle_counts[obstacle_kind_index("AMEAN")], 1);
    EXPECT_EQ(entities_named("AMEAN"), 1);
    EXPECT_EQ(entity_find("AMEAN"), a2);
    EXPECT_EQ(space_body_count(space), bodies + 4);

    obstacles_destroy_type("CLAMP");
    EXPECT_EQ(obstacle_counts[obstacle_kind_index("CLAMP")], 0);
    EXPECT_EQ(entities_named("CLAMP"), 0);
    EXPECT_EQ(obstacle_counts[obstacle_kind_index("PLANT")], 1);
    EXPECT_EQ(space_body_count(space), bodies + 2);

    // An unknown kind removes nothing, so the second AMEAN and the PLANT remain.
    obstacles_destroy_type("NOT_A_KIND");
    EXPECT_EQ(obstacles_counted(), 2);

    obstacles_destroy_all();
    EXPECT_EQ(obstacles_counted(), 0);
    for (const char* kind : KIND_NAMES)
        EXPECT_EQ(entities_named(kind), 0) << kind;
    EXPECT_EQ(space_body_count(space), bodies);
    // Only obstacles are removed. A second obstacles_destroy_all on an empty set changes nothing.
    EXPECT_NE(entity_find("GROUND"), nullptr) << "the scene's own entities stay";

    obstacles_destroy_all();
    EXPECT_EQ(obstacles_counted(), 0);
}

TEST_F(ObstacleSpawn, UnknownNamesSpawnNothingAndAreStillRemoved)
{
    int bodies = space_body_count(space);
    EXPECT_EQ(obstacle_spawn("BOULDER"), nullptr);
    EXPECT_EQ(obstacle_spawn(""), nullptr);
    EXPECT_EQ(obstacles_counted(), 0);
    EXPECT_EQ(space_body_count(space), bodies);

    static const char* const frames[] = {"SPIKES"};
    // BOULDER is built by hand with an obstacle's collision type but no kind row. obstacle_destroy
    // must still take it out of the list and the space. The one extra body left is the SPIKES,
    // whose count is untouched.
    Entity* odd = entity_create("BOULDER", frames, 1, nullptr, nullptr, nullptr, 0, "SPIKES", 300, 300, 3, 0, 0,
                                ENTITY_CREATED, true);
    ASSERT_NE(odd, nullptr);
    ASSERT_NE(physics_attach(odd, 60, 0.1f, 0.85f, COLLISION_OBSTACLE, odd), nullptr);
    ASSERT_NE(obstacle_spawn("SPIKES"), nullptr);
    obstacle_destroy(odd);
    EXPECT_EQ(entity_find("BOULDER"), nullptr);
    EXPECT_EQ(space_body_count(space), bodies + 1);
    EXPECT_EQ(obstacle_counts[obstacle_kind_index("SPIKES")], 1);
}

TEST_F(ObstacleSpawn, NothingSpawnsBeforeTheRunHasStarted)
{
    run_started = false;
    // At about one hit in 120 frames, a missing check would spawn here
    // for certain.
    for (int frame = 0; frame < 20000; ++frame)
        ASSERT_TRUE(spawner_call_draws()) << "frame " << frame << ": every frame rolls while nothing spawns";
    EXPECT_EQ(obstacles_counted(), 0);
    for (const char* kind : KIND_NAMES)
        EXPECT_EQ(entity_find(kind), nullptr) << kind;
}

TEST_F(ObstacleSpawn, ASpawnIsFollowedBy120FramesWithoutADraw)
{
    // Runs up to 200000 frames until the first spawn. After it, 120 frames must pass without a
    // draw while the count stays at one, and the 121st frame draws again.
    run_started = true;
    int frame = 0;
    while (obstacles_counted() == 0 && frame < 200000) {
        obstacle_spawner_update();
        ++frame;
    }
    ASSERT_EQ(obstacles_counted(), 1) << "no spawn in " << frame << " frames";
    for (int rest = 1; rest <= 120; ++rest)
        ASSERT_FALSE(spawner_call_draws()) << "cooling frame " << rest;
    EXPECT_EQ(obstacles_counted(), 1);
    EXPECT_TRUE(spawner_call_draws()) << "the 121st frame rolls again";
}

// Every roll names a kind that spawns: over enough spawns each of the eight
// turns up, the rarest ("CLAMP", 1 in 5000) included.
TEST_F(ObstacleSpawn, TheSpawnerMakesEveryKindAtTheRightEdge)
{
    // Runs up to two million frames and stops early once all eight kinds are seen. After each
    // spawn it checks that there is one obstacle, where it stands and its count. Then it clears
    // the obstacles, so each spawn is seen alone.
    run_started = true;
    std::set<std::string> kinds;
    for (int frame = 0; frame < 2000000 && kinds.size() < 8; ++frame) {
        obstacle_spawner_update();
        if (obstacles_counted() == 0)
            continue;
        ASSERT_EQ(obstacles_counted(), 1) << "one obstacle per spawn";
        for (const char* kind : KIND_NAMES) {
            if (Entity* e = entity_find(kind)) {
                kinds.insert(kind);
                EXPECT_EQ(e->x, 805.0f);
                EXPECT_EQ(obstacle_counts[obstacle_kind_index(kind)], 1);
            }
        }
        obstacles_destroy_all();
    }
    EXPECT_EQ(kinds.size(), 8u);
}
