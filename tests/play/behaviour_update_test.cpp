// The eight behaviours, one update at a time, on real obstacles in the real
// space: velocity, frames, extra pieces queued, placement and removal.
#include <allegro5/allegro.h>
#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/app.h"
#include "obstacle_fixture.h"
#include "play/behaviours.h"

namespace {

using Behaviours = PlayWorld;

// Hands back whatever obstacle_spawn returned, possibly null; the EXPECT only records the failing
// kind, so callers still need their own ASSERT_NE to stop before using the pointer.
Entity* spawn(const char* kind)
{
    Entity* e = obstacle_spawn(kind);
    EXPECT_NE(e, nullptr) << kind;
    return e;
}

// One update of an obstacle, as the visit of the moving shapes makes it.
void update(Entity* e)
{
    // Passes the entity's shape with null data, the same pair cpSpaceEachShape gives
    // shape_update_dispatch in the visit tests below, so one call here is one obstacle's share of
    // a frame.
    shape_update_dispatch(e->shape, nullptr);
}

cpVect velocity(Entity* e)
{
    // Reads the body's velocity, not a field of the entity, so it shows what the update handed to
    // the physics.
    return cpBodyGetVelocity(body_of(e));
}

// Moves the system's pointer over the window and waits until the game
// library reports it there.
bool pointer_move_to(int x, int y)
{
    // Callers ASSERT_TRUE the result, so a pointer that never arrives stops the test before any
    // press is judged.
    return test_pointer_warp(x, y);
}

} // namespace

// Exactly eight names; the crossing test indexes them 0 to 7 and counts eight live obstacles at
// its start.
const char* const KINDS[] = {"AMEAN", "BRICK_WALL", "CLAMP", "STEEL_WALL", "FLYING_FIST", "SPIKES", "RAW", "PLANT"};

// Every kind: the velocity is set anew, the frame is queued where the last
// update left the entity, and the entity is then placed on its body.
TEST_F(Behaviours, CommonUpdateMovesDrawsBehindAndPlaces)
{
    // For each kind the body is put at (310.5, 205.25), but the entity's fields are overwritten
    // with (300, 200). The own drawing must use the fields and the placement afterwards must use
    // the body, so the two positions can be told apart.
    for (const char* kind : KINDS) {
        SCOPED_TRACE(kind);
        Entity* e = spawn(kind);
        ASSERT_NE(e, nullptr);
        std::string frame = frame_name(e);
        entity_put(e, 310.5f, 205.25f);
        // A velocity the update must replace: both components are checked afterwards, against -180
        // and 0.
        cpBodySetVelocity(body_of(e), cpv(50, 70));
        e->x = 300;
        e->y = 200;

        update(e);

        cpVect v = velocity(e);
        EXPECT_EQ(v.x, -180.0);
        EXPECT_EQ(v.y, 0.0);
        // Only the first drawing is the entity's own frame; some kinds queue more pieces after it,
        // so the list is only required to be non-empty.
        std::vector<QueuedDrawing> drawn = queue_take();
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn[0].frame, frame);
        EXPECT_EQ(drawn[0].x, 300.0f);
        EXPECT_EQ(drawn[0].y, 200.0f);
        EXPECT_EQ(e->x, 310.5f);
        EXPECT_EQ(e->y, 205.25f);
        obstacle_destroy(e);
    }
}

TEST_F(Behaviours, AnObstacleLeavesOnceItsRightEdgeReachesZero)
{
    struct Row {
        float right_edge;
        bool removed;
    };
    // The entity is placed so that x plus frame width equals the right edge. At 0 and -3 it must
    // go; at 0.5 it is still partly on screen and stays.
    const Row rows[] = {{0.0f, true}, {-3.0f, true}, {0.5f, false}};
    for (const char* kind : KINDS) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(kind) + " right edge " + std::to_string(row.right_edge));
            // Counted before the spawn, so a removed obstacle must also have taken its body out of
            // the space.
            int bodies = space_body_count(space);
            Entity* e = spawn(kind);
            ASSERT_NE(e, nullptr);
            float y = e->y;
            entity_put(e, row.right_edge - e->frame->width, y);

            update(e);
            // Discards the drawings so they do not reach the next row's checks.
            queue_take();

            if (row.removed) {
                EXPECT_EQ(entity_find(kind), nullptr);
                EXPECT_EQ(obstacle_counts[obstacle_kind_index(kind)], 0);
                EXPECT_EQ(space_body_count(space), bodies);
            } else {
                ASSERT_EQ(entity_find(kind), e);
                // No step runs, so the update places the entity back where entity_put left it,
                // with its right edge unchanged.
                EXPECT_EQ(e->x + e->frame->width, row.right_edge);
                obstacle_destroy(e);
            }
        }
    }
}

TEST_F(Behaviours, AmeanCyclesThroughItsFramesIn29Updates)
{
    // Thirty expected frames: seven each of AMEAN_1, AMEAN_2 and AMEAN_3, eight of AMEAN_2, then
    // AMEAN_1 again as the 30th update starts the next 29-update cycle.
    std::vector<std::string> expected;
    for (int n = 1; n <= 7; ++n)
        expected.push_back("AMEAN_1");
    for (int n = 8; n <= 14; ++n)
        expected.push_back("AMEAN_2");
    for (int n = 15; n <= 21; ++n)
        expected.push_back("AMEAN_3");
    for (int n = 22; n <= 29; ++n)
        expected.push_back("AMEAN_2");
    expected.push_back("AMEAN_1");

    Entity* e = spawn("AMEAN");
    ASSERT_NE(e, nullptr);
    for (size_t i = 0; i < expected.size(); ++i) {
        // Re-placed before every update so the entity stays at the same spot across all thirty
        // updates.
        entity_put(e, 400, 450);
        update(e);
        std::vector<QueuedDrawing> drawn = queue_take();
        ASSERT_EQ(drawn.size(), 1u);
        // The queued frame equals the frame the entity ends the update with; for example, update 8
        // already draws AMEAN_2. So the frame is chosen before the drawing is queued.
        EXPECT_EQ(drawn[0].frame, expected[i]) << "update " << i + 1;
        EXPECT_EQ(frame_name(e), expected[i]) << "update " << i + 1;
    }
    // After one full cycle and one more update the counter has wrapped back to 1.
    EXPECT_EQ(e->counter, 1);
}

TEST_F(Behaviours, ClampDropsLeftOfTheTriggerUntilItsBottomIs470)
{
    struct Row {
        float x;
        float bottom;
        double dy;
    };
    // The rows show it drops at 500 only while x is at most 200 and the bottom is below 470. At x
    // 200.5, at a bottom of 470 or more, or at x 600, the vertical velocity is 0.
    const Row rows[] = {
        {200.0f, 300.0f, 500}, {200.5f, 300.0f, 0}, {100.0f, 469.5f, 500},
        {100.0f, 470.0f, 0},   {100.0f, 480.0f, 0},  {600.0f, 60.0f, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("x " + std::to_string(row.x) + " bottom " + std::to_string(row.bottom));
        Entity* e = spawn("CLAMP");
        ASSERT_NE(e, nullptr);
        float h = e->frame->height;
        // The body goes to (250, 100), but the rows then set the fields, and the expected results
        // follow the fields, not the body.
        entity_put(e, 250, 100);
        e->x = row.x;
        e->y = row.bottom - h;

        update(e);

        EXPECT_EQ(velocity(e).x, -180.0);
        EXPECT_EQ(velocity(e).y, row.dy);
        // Dropping or not, an open clamp keeps its open frame.
        EXPECT_EQ(frame_name(e), "CLAMP_OPEN");
        obstacle_destroy(e);
        queue_take();
    }
}

TEST_F(Behaviours, ClampHangsFromTwoArmsAndShowsClosedOnceItCaught)
{
    Entity* e = spawn("CLAMP");
    ASSERT_NE(e, nullptr);
    BitmapEntry* arm = frame_list_find(&e->frames, "ARM");
    ASSERT_NE(arm, nullptr);
    entity_put(e, 500, 40);

    update(e);
    std::vector<QueuedDrawing> drawn = queue_take();
    // Three drawings: the clamp, then two ARM pieces at the same x, stacked upward one and two arm
    // heights above y 40.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].frame, "CLAMP_OPEN");
    EXPECT_EQ(drawn[1].frame, "ARM");
    EXPECT_EQ(drawn[1].x, 500.0f);
    EXPECT_EQ(drawn[1].y, 40.0f - arm->height);
    EXPECT_EQ(drawn[2].frame, "ARM");
    EXPECT_EQ(drawn[2].y, 40.0f - 2 * arm->height);

    // Once closed, the frame turns to CLAMP_CLOSE on every update, and the arms are still queued,
    // three drawings each time.
    entity_set_flags(e, CLAMP_CLOSED);
    for (int i = 0; i < 3; ++i) {
        update(e);
        drawn = queue_take();
        ASSERT_EQ(drawn.size(), 3u);
        EXPECT_EQ(drawn[0].frame, "CLAMP_CLOSE");
        EXPECT_EQ(frame_name(e), "CLAMP_CLOSE");
    }
}

// Through the real steps: a clamp let go at the trigger drops until its
// bottom has reached 470, then only moves left (gravity alone still pulls
// it a sixth of a pixel per step).
TEST_F(Behaviours, ClampStopsDroppingOnceItsBottomReaches470)
{
    Entity* e = spawn("CLAMP");
    ASSERT_NE(e, nullptr);
    float h = e->frame->height;
    entity_put(e, 200, 0);
    float stopped_at = -1;
    for (int i = 0; i < 60; ++i) {
        // Taken from the fields before the update, the same values the update judges by, because
        // step() in between moves only the body.
        float bottom_before = e->y + h;
        update(e);
        queue_take();
        // Until the bottom reaches 470 the vertical velocity must be exactly 500 on every update,
        // and 0 on every update after that.
        ASSERT_EQ(velocity(e).y, bottom_before < 470 ? 500.0 : 0.0) << "update " << i;
        if (bottom_before >= 470 && stopped_at < 0)
            stopped_at = bottom_before;
        step();
    }
    EXPECT_GE(stopped_at, 470.0f);
    // The first bottom at or past 470 may overshoot by at most one step's drop, 500/60, about 8.3
    // px, plus one pixel. That puts the stop between 470 and about 479.3.
    EXPECT_LT(stopped_at, 470.0f + 500.0f / 60 + 1);
}

TEST_F(Behaviours, PlantRisesLeftOfTheTriggerUntilItsBottomIs440)
{
    struct Row {
        float x;
        float bottom;
        double dy;
        const char* frame;
    };
    // Left of or at x 200, a plant with its bottom below 440 rises at -200 with PLANT_2 and shows
    // PLANT_1 once it is at 440 or above. Right of 200 it neither rises nor changes from PLANT_2.
    const Row rows[] = {
        {200.0f, 510.0f, -200, "PLANT_2"}, {200.0f, 440.5f, -200, "PLANT_2"}, {200.0f, 440.0f, 0, "PLANT_1"},
        {150.0f, 400.0f, 0, "PLANT_1"},    {200.5f, 510.0f, 0, "PLANT_2"},    {200.5f, 400.0f, 0, "PLANT_2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("x " + std::to_string(row.x) + " bottom " + std::to_string(row.bottom));
        Entity* e = spawn("PLANT");
        ASSERT_NE(e, nullptr);
        BitmapEntry* stem = frame_list_find(&e->frames, "STEM");
        entity_put(e, 300, 300);
        e->x = row.x;
        e->y = row.bottom - e->frame->height;

        update(e);

        EXPECT_EQ(velocity(e).x, -180.0);
        EXPECT_EQ(velocity(e).y, row.dy);
        EXPECT_EQ(frame_name(e), row.frame);
        std::vector<QueuedDrawing> drawn = queue_take();
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[0].frame, row.frame);
        // The stem is queued after the head, at the row's x, with its top at the head's bottom,
        // which here works out to the row's bottom.
        EXPECT_EQ(drawn[1].frame, stem->name);
        EXPECT_EQ(drawn[1].x, row.x);
        EXPECT_EQ(drawn[1].y, row.bottom - e->frame->height + e->frame->height);
        obstacle_destroy(e);
    }
}

TEST_F(Behaviours, RawFiresWithinItsWindow)
{
    struct Row {
        float x;
        bool fires;
        float laser_x;
    };
    // Fires only for x from 550 to 600 inclusive. The laser starts at the truncated x, so 575.7
    // gives 575.
    const Row rows[] = {
        {549.5f, false, 0}, {550.0f, true, 550}, {575.7f, true, 575}, {600.0f, true, 600}, {600.5f, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("x " + std::to_string(row.x));
        Entity* e = spawn("RAW");
        ASSERT_NE(e, nullptr);
        entity_put(e, 300, 465);
        e->x = row.x;
        // A y of 465.9 must give a laser at 495, i.e. truncation plus 30.
        e->y = 465.9f;

        update(e);

        std::vector<QueuedDrawing> drawn = queue_take();
        EXPECT_EQ(velocity(e).x, -180.0);
        EXPECT_EQ(velocity(e).y, 0.0);
        if (row.fires) {
            EXPECT_TRUE(e->flags & RAW_FIRING);
            // Firing sets the counter to 1 and switches to RAW_2, after RAW_1 was queued in the
            // same update.
            EXPECT_EQ(e->counter, 1);
            EXPECT_EQ(frame_name(e), "RAW_2");
            ASSERT_EQ(drawn.size(), 2u);
            EXPECT_EQ(drawn[0].frame, "RAW_1") << "its own drawing was queued before it fired";
            EXPECT_EQ(drawn[1].frame, "LAZER");
            EXPECT_EQ(drawn[1].x, row.laser_x);
            EXPECT_EQ(drawn[1].y, 495.0f);
        } else {
            EXPECT_FALSE(e->flags & RAW_FIRING);
            EXPECT_EQ(e->counter, 0);
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_EQ(drawn[0].frame, "RAW_1");
        }
        obstacle_destroy(e);
    }
}

TEST_F(Behaviours, LaserGainsFivePixelsAnUpdateAndClearsItsRaw)
{
    Entity* e = spawn("RAW");
    ASSERT_NE(e, nullptr);
    float laser_width = frame_list_find(&e->frames, "LAZER")->width;
    // The RAW stays at x 575 (no step runs), so it keeps firing.
    const int clear_after = (int)(laser_width / LASER_STEP);
    for (int k = 0; k <= clear_after + 1; ++k) {
        entity_put(e, 575, 465);
        update(e);
        std::vector<QueuedDrawing> drawn = queue_take();
        ASSERT_EQ(drawn.size(), 2u);
        // The laser is drawn at 575 minus 5 for each update already fired, using the counter
        // before this update adds to it.
        EXPECT_EQ(drawn[1].x, 575.0f - 5 * k) << "update " << k + 1;
        EXPECT_EQ(drawn[1].y, 495.0f);
        EXPECT_EQ(frame_name(e), k < clear_after ? "RAW_2" : "RAW_1") << "update " << k + 1;
    }
}

TEST_F(Behaviours, LaserEndsOnceWhollyOffTheScreenAndIsStillTestedThen)
{
    Entity* e = spawn("RAW");
    ASSERT_NE(e, nullptr);
    float laser_width = frame_list_find(&e->frames, "LAZER")->width;
    Entity* player = test_player_create(-40, 480, false);
    ASSERT_NE(player, nullptr);

    // One step before the end: the laser's right end at x 1.
    entity_put(e, 100, 465);
    // The counter is the number of steps a laser from x 100 needs to bring its right end near x 1.
    // x is then set so that x minus LASER_STEP times the counter is exactly -laser_width + 1.
    e->counter = (int)((100 + laser_width - 1) / LASER_STEP);
    e->x = (float)(-laser_width + 1 + LASER_STEP * e->counter);
    entity_set_flags(e, RAW_FIRING);
    // Blinking keeps this first update from hitting the figure, so only the shot's end is tested
    // by the second.
    player->flags |= PLAYER_BLINK;
    update(e);
    EXPECT_TRUE(e->flags & RAW_FIRING);
    queue_take();

    // Its right end at x 0: the shot ends, and the point (-30, 495) still
    // meets the figure.
    entity_clear_flags(player, PLAYER_BLINK);
    entity_put(e, 100, 465);
    // One step further: x minus LASER_STEP times the counter is -laser_width, so the laser's right
    // end lies on 0.
    e->x = (float)(-laser_width + LASER_STEP * e->counter);
    update(e);
    EXPECT_FALSE(e->flags & RAW_FIRING);
    EXPECT_EQ(e->counter, 0);
    EXPECT_EQ(lives, 2);
    std::vector<QueuedDrawing> drawn = queue_take();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].frame, "LAZER");
    // The last drawing is still queued at -laser_width, in the same update in which the shot ends.
    EXPECT_EQ(drawn[1].x, -laser_width);
}

TEST_F(Behaviours, LaserHitsTheFigureAtItsTopLeftPointOnly)
{
    Entity* player = test_player_create(100, 420, false);
    ASSERT_NE(player, nullptr);
    const float w = player->frame->width;
    const float h = player->frame->height;
    struct Row {
        const char* name;
        float raw_x; // laser x before truncation, counter 10 added back
        float raw_y; // laser y before truncation, 30 taken off
        int player_flags;
        bool hit;
    };
    // The figure's rectangle counts its right and bottom edges. Truncation pulls 0.9 past them
    // back onto them, while a whole pixel outside on any side misses, and so does a blinking or
    // dead figure.
    const Row rows[] = {
        {"top-left corner", 100, 420, 0, true},
        {"right and bottom edges", 100 + w, 420 + h, 0, true},
        {"truncated onto the right edge", 100 + w + 0.9f, 420 + h + 0.9f, 0, true},
        {"one right of the figure", 101 + w, 450, 0, false},
        {"one below the figure", 120, 421 + h, 0, false},
        {"one left of the figure", 99, 450, 0, false},
        {"blinking figure", 120, 450, PLAYER_BLINK, false},
        {"dead figure", 120, 450, PLAYER_DEAD, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both are reset on every row, because a hit takes a life and marks the figure dead.
        lives = 3;
        player->flags = ENTITY_CREATED | row.player_flags;
        Entity* e = spawn("RAW");
        ASSERT_NE(e, nullptr);
        entity_put(e, 300, 300);
        entity_set_flags(e, RAW_FIRING);
        e->counter = 10;
        // With counter 10 the laser sits 50 left of x and 30 below y, so it lands on raw_x and
        // raw_y before truncation.
        e->x = row.raw_x + 50;
        e->y = row.raw_y - 30;

        update(e);

        if (row.hit) {
            EXPECT_EQ(lives, 2);
            EXPECT_TRUE(player->flags & PLAYER_DEAD);
            EXPECT_EQ(e->counter, 0);
            EXPECT_FALSE(e->flags & RAW_FIRING);
        } else {
            EXPECT_EQ(lives, 3);
            EXPECT_EQ(player->flags, ENTITY_CREATED | row.player_flags);
            // A miss only advances the counter, from 10 to 11, and leaves the figure untouched.
            EXPECT_EQ(e->counter, 11) << "the laser flies on";
            EXPECT_TRUE(e->flags & RAW_FIRING);
        }
        std::vector<QueuedDrawing> drawn = queue_take();
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[1].frame, "LAZER");
        EXPECT_EQ(drawn[1].x, (float)(int)row.raw_x);
        EXPECT_EQ(drawn[1].y, (float)(int)row.raw_y);
        obstacle_destroy(e);
    }
}

TEST_F(Behaviours, TwoLasersReachingTheFigureInOneUpdateCostOneLife)
{
    Entity* player = test_player_create(100, 420, false);
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 2; ++i) {
        Entity* e = spawn("RAW");
        ASSERT_NE(e, nullptr);
        entity_put(e, 300, 300 + 50 * i);
        entity_set_flags(e, RAW_FIRING);
        // Counter 4 with x 140 puts both lasers at x 120 and y 460, over the same figure.
        e->counter = 4;
        e->x = 120 + 20;
        e->y = 430;
    }
    Entity* first = entity_find("RAW");
    // Relies on the second RAW spawned being the one after the first in the entity list.
    Entity* second = first->next;
    update(first);
    update(second);
    EXPECT_EQ(lives, 2);
    EXPECT_TRUE(player->flags & PLAYER_DEAD);
    EXPECT_FALSE(first->flags & RAW_FIRING);
    // The first laser kills the figure. The second then meets a dead figure, so it keeps firing
    // and no second life is taken.
    EXPECT_TRUE(second->flags & RAW_FIRING);
}

TEST_F(Behaviours, APressDestroysEveryBrickWallUnderThePointer)
{
    struct Row {
        int dx; // pointer relative to the wall's place after the step
        int dy;
        bool hit;
    };
    Entity* probe = spawn("BRICK_WALL");
    ASSERT_NE(probe, nullptr);
    const int w = (int)probe->frame->width;
    const int h = (int)probe->frame->height;
    // Spawned only to learn the wall's frame size; the rows are built from it before any wall is
    // tested.
    obstacle_destroy(probe);
    // Offsets relative to (300, 300). The rectangle includes all four edges and corners, and one
    // pixel past any side misses.
    const Row rows[] = {
        {0, 0, true}, {w, h, true}, {w, 0, true}, {0, h, true}, {w / 2, h / 2, true},
        {w + 1, h / 2, false}, {w / 2, h + 1, false}, {-1, h / 2, false}, {w / 2, -1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("pointer at wall + (" + std::to_string(row.dx) + ", " + std::to_string(row.dy) + ")");
        // Each hit adds 2, so the score is reset before every row.
        score = 0;
        ASSERT_TRUE(pointer_move_to(300 + row.dx, 300 + row.dy));
        Entity* e = spawn("BRICK_WALL");
        ASSERT_NE(e, nullptr);
        // Drawn at (500, 200) in this update, tested where the body puts it.
        entity_put(e, 300, 300);
        e->x = 500;
        e->y = 200;
        // Marks a press as pending; the update tests it against the pointer and clears it whether
        // or not it hit.
        entity_set_flags(e, BRICK_WALL_CLICKED);

        update(e);

        if (row.hit) {
            EXPECT_EQ(entity_find("BRICK_WALL"), nullptr);
            EXPECT_EQ(score, 2);
            EXPECT_EQ(obstacle_counts[obstacle_kind_index("BRICK_WALL")], 0);
        } else {
            ASSERT_EQ(entity_find("BRICK_WALL"), e);
            EXPECT_EQ(score, 0);
            EXPECT_FALSE(e->flags & BRICK_WALL_CLICKED) << "a missed press is cleared at the wall's next update";
            obstacle_destroy(e);
        }
        queue_take();
    }
}

TEST_F(Behaviours, WallsTestOnlyAPendingPressAndEachForItself)
{
    ASSERT_TRUE(pointer_move_to(310, 320));
    Entity* pressed[2] = {spawn("BRICK_WALL"), spawn("BRICK_WALL")};
    Entity* unpressed = spawn("BRICK_WALL");
    Entity* steel = spawn("STEEL_WALL");
    ASSERT_TRUE(pressed[0] && pressed[1] && unpressed && steel);
    // All four walls share one place under the pointer; only the flags set below differ between
    // them.
    for (Entity* e : {pressed[0], pressed[1], unpressed, steel})
        entity_put(e, 300, 300);
    entity_set_flags(pressed[0], BRICK_WALL_CLICKED);
    entity_set_flags(pressed[1], BRICK_WALL_CLICKED);

    // As the visit of the moving shapes makes them, with the space locked.
    cpSpaceEachShape(space, shape_update_dispatch, nullptr);
    queue_take();

    // Two pressed walls at 2 each. The unpressed brick wall survives although the pointer is on
    // it, and the steel wall is not tested.
    EXPECT_EQ(score, 4);
    EXPECT_EQ(entities_named("BRICK_WALL"), 1);
    EXPECT_EQ(entity_find("BRICK_WALL"), unpressed);
    EXPECT_EQ(entity_find("STEEL_WALL"), steel);
    EXPECT_EQ(obstacle_counts[obstacle_kind_index("BRICK_WALL")], 1);
}

TEST_F(Behaviours, TheVisitHandsEachShapeToItsOwnUpdate)
{
    Entity* player = test_player_create(50, 300, true);
    ASSERT_NE(player, nullptr);
    Entity* amean = spawn("AMEAN");
    ASSERT_NE(amean, nullptr);
    entity_put(amean, 400, 450);

    Entity* unnamed = spawn("SPIKES");
    ASSERT_NE(unnamed, nullptr);
    entity_put(unnamed, 500, 475);
    // A shape with null user data must be skipped. The unchanged velocity of 7 on the x axis shows
    // no update ran for it.
    cpShapeSetUserData(unnamed->shape, nullptr);
    cpBodySetVelocity(body_of(unnamed), cpv(7, 7));

    static const char* const frames[] = {"SPIKES"};
    // An entity of a kind no behaviour knows, given a body so the visit reaches its shape.
    Entity* odd = entity_create("BOULDER", frames, 1, nullptr, nullptr, nullptr, 0, "SPIKES", 600, 300, 3, 0, 0,
                                ENTITY_CREATED, true);
    ASSERT_NE(physics_attach(odd, 60, 0.1f, 0.85f, COLLISION_OBSTACLE, odd), nullptr);
    cpBodySetVelocity(body_of(odd), cpv(7, 7));

    cpSpaceEachShape(space, shape_update_dispatch, nullptr);

    std::vector<QueuedDrawing> drawn = queue_take();
    std::vector<std::string> frames_drawn;
    for (const QueuedDrawing& d : drawn)
        frames_drawn.push_back(d.frame);
    // The figure's state machine and the AMEAN's behaviour ran, once each;
    // the box without user data, the unknown kind and the boundary did not.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_NE(std::find(frames_drawn.begin(), frames_drawn.end(), "AMEAN_1"), frames_drawn.end());
    EXPECT_NE(std::find(frames_drawn.begin(), frames_drawn.end(), "STICKFIGURE_MOVE_1"), frames_drawn.end());
    EXPECT_EQ(velocity(amean).x, -180.0);
    EXPECT_EQ(velocity(unnamed).x, 7.0);
    EXPECT_EQ(velocity(odd).x, 7.0);

    // The user data is put back so the spikes' shape leads to its entity again.
    cpShapeSetUserData(unnamed->shape, unnamed);
    // Made by entity_create and physics_attach rather than spawned, so it is undone here by hand:
    // detached first, then destroyed.
    physics_detach(odd);
    entity_destroy(odd);
}

// The visit removes obstacles while the space is locked: those off the
// screen and the clicked walls go, the rest carry on, and nothing touches
// a removed one again.
TEST_F(Behaviours, RemovalsDuringTheVisitLeaveTheOthersRunning)
{
    ASSERT_TRUE(pointer_move_to(320, 330));
    int bodies = space_body_count(space);
    std::vector<Entity*> staying;
    // Three rounds of one leaving and one staying obstacle per kind, plus a pressed brick wall.
    // That is 24 staying, while 24 leaving and 3 pressed walls must go.
    for (int round = 0; round < 3; ++round) {
        for (const char* kind : KINDS) {
            Entity* gone = spawn(kind);
            Entity* stays = spawn(kind);
            ASSERT_TRUE(gone && stays);
            // The right edge lands at 0, -1 and -2, each at or past the removal edge.
            entity_put(gone, -gone->frame->width - round, gone->y);
            entity_put(stays, 400 + 20 * round, stays->y);
            staying.push_back(stays);
        }
        Entity* clicked = spawn("BRICK_WALL");
        ASSERT_NE(clicked, nullptr);
        entity_put(clicked, 300, 300);
        entity_set_flags(clicked, BRICK_WALL_CLICKED);
    }

    cpSpaceEachShape(space, shape_update_dispatch, nullptr);
    queue_take();

    EXPECT_EQ(space_body_count(space), bodies + (int)staying.size());
    for (const char* kind : KINDS)
        EXPECT_EQ(obstacle_counts[obstacle_kind_index(kind)], 3) << kind;
    // Three pressed walls at 2 each.
    EXPECT_EQ(score, 6);
    for (Entity* e : staying) {
        // Each staying shape still leads to its own entity after the removals done during the same
        // visit.
        EXPECT_EQ(cpShapeGetUserData(e->shape), e);
        EXPECT_EQ(velocity(e).x, -180.0);
    }

    // The next frame runs over what is left.
    step();
    cpSpaceEachShape(space, shape_update_dispatch, nullptr);
    queue_take();
    EXPECT_EQ(space_body_count(space), bodies + (int)staying.size());
}

// Frames of play as the screen logic runs them: one obstacle of each kind
// crosses the screen from the right edge and is removed in the frame in
// which it has wholly left it, during the visit of the moving shapes.
TEST_F(Behaviours, ObstaclesCrossTheScreenInFramesOfPlayAndLeave)
{
    App* a = test_app();
    ASSERT_NE(a, nullptr);
    int bodies = space_body_count(space);
    for (int i = 0; i < 8; ++i) {
        Entity* e = spawn(KINDS[i]);
        ASSERT_NE(e, nullptr);
        // Spread out to the right of x 805, 100 pixels apart, so they leave one after another.
        entity_put(e, 805 + 100 * i, e->y);
    }
    // Lets screen_update run play, including the visit; it is turned off again after the loop.
    a->playing = true;
    int frames = 0;
    int live = 8;
    // The cap of 800 frames ends the loop if an obstacle never leaves, and the live count then
    // fails below.
    while (live > 0 && frames < 800) {
        screen_update();
        queue_take();
        ++frames;
        live = 0;
        for (const char* kind : KINDS) {
            if (Entity* e = entity_find(kind)) {
                ++live;
                // Any obstacle still found must overlap the screen, so each one is removed in the
                // very frame its right edge reaches 0.
                EXPECT_GT(e->x + e->frame->width, 0.0f) << kind << " still there in frame " << frames;
            }
        }
    }
    a->playing = false;
    EXPECT_EQ(live, 0);
    // 850 / 3 is 283 in integer division; the crossing must take more frames than that.
    EXPECT_GT(frames, (805 + 45) / 3);
    for (int c : obstacle_counts)
        EXPECT_EQ(c, 0);
    EXPECT_EQ(space_body_count(space), bodies);
}
