// The figure's state machine, driven update by update in a real space: a
// physics step, then player_update, as a frame of play does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "play/collisions.h"
#include "scene_test_world.h"

namespace {

// Each test gets a fresh space with the collision rules registered and a newly created figure
// dropped from its start. The helpers run play one update at a time, so a test can read the
// figure's frame, flags and body between updates.
class PlayerTest : public ::testing::Test {
protected:
    Entity* player = nullptr;
    cpBody* body = nullptr;
    float move_h = 0; // height of the box, that of "STICKFIGURE_MOVE_1"

    void SetUp() override
    {
        ASSERT_TRUE(test_play_world_fresh());
        // The handlers go on the space that test_play_world_fresh has just built; each test's
        // space is new, so they are registered again here before any body is made.
        collision_handlers_register(physics_get_space());
        ASSERT_TRUE(game_entities_create());
        player = entity_find("STICKMAN");
        ASSERT_NE(player, nullptr);
        ASSERT_NE(player->shape, nullptr);
        body = cpShapeGetBody(player->shape);
        // Read from the frame list rather than the current frame, so on_ground uses one height
        // even while the figure shows a slide or attack frame of another size.
        move_h = frame_list_find(&player->frames, "STICKFIGURE_MOVE_1")->height;
    }
    void TearDown() override { test_render_queue_clear(); }

    // The body's position is the box centre, so centre minus half the height is the top, and
    // adding the height gives the bottom. Grounded means the bottom is at or below the floor line
    // at 510: for a box 50 high, a centre at y 485 gives top 460 and bottom 510, which counts.
    bool on_ground() const { return (float)(cpBodyGetPosition(body).y - move_h / 2) + move_h >= 510; }

    // One update of play as far as the figure goes; returns its request.
    QueuedDraw update()
    {
        // Cleared first so the queue holds only what this update adds.
        test_render_queue_clear();
        // A frame of play in its order: the space steps first, then the figure reacts to where the
        // step left it.
        cpSpaceStep(physics_get_space(), 1.0 / 60.0);
        player_update();
        std::vector<QueuedDraw> draws = test_queued_draws();
        // The figure queues exactly one draw per update; any other count is reported, but the
        // update still returns.
        EXPECT_EQ(draws.size(), 1u);
        // An empty queue yields a zeroed request instead of reading past the end, so the test goes
        // on and reports its own checks.
        QueuedDraw d = draws.empty() ? QueuedDraw{} : draws.back();
        test_render_queue_clear();
        return d;
    }

    void settle()
    {
        // At most 600 updates, ten seconds at 60 per second, for the drop to come to rest and
        // start the run.
        for (int i = 0; i < 600 && !run_started; ++i)
            update();
        ASSERT_TRUE(run_started);
    }

    // Empty string when the figure has no current frame, so the comparisons still work.
    std::string frame() const { return player->frame != nullptr ? player->frame->name : ""; }
    ALLEGRO_BITMAP* bitmap_of(const char* name) const { return test_frame_bitmap(player, name); }
    // True when any bit of the given mask is set.
    bool flag(int bit) const { return (player->flags & bit) != 0; }
};

} // namespace

TEST_F(PlayerTest, NewGameMakesTheDroppingFigureAndTheCloud)
{
    static const char* const frames[] = {
        "STICKFIGURE_ATTACK_RUN", "STICKFIGURE_ATTACK_JUMP", "STICKFIGURE_ATTACK_SLIDE", "STICKFIGURE_DEAD",
        "STICKFIGURE_LIVES",      "STICKFIGURE_MOVE_1",      "STICKFIGURE_MOVE_2",       "STICKFIGURE_SLIDE",
    };
    // The frames form a ring in the listed order: after the eighth, next leads back to the first,
    // which the check after the loop confirms.
    BitmapEntry* f = player->frames;
    for (const char* name : frames) {
        EXPECT_STREQ(f->name, name);
        f = f->next;
    }
    EXPECT_EQ(f, player->frames);
    EXPECT_EQ(frame(), "STICKFIGURE_MOVE_1");
    EXPECT_EQ(player->x, 50);
    EXPECT_EQ(player->y, 150);
    EXPECT_EQ(player->jump_impulse, 350);
    EXPECT_EQ(player->counter, 0);
    // A new figure carries only the creation flag: no slide, attack, jump, death or blink.
    EXPECT_EQ(player->flags, ENTITY_CREATED);

    float w = player->frame->width;
    // The body sits at the centre of the box whose top-left corner is the entity's x and y: 50 + w
    // / 2 across and 150 + move_h / 2 down.
    EXPECT_EQ(cpBodyGetPosition(body).x, 50 + w / 2);
    EXPECT_EQ(cpBodyGetPosition(body).y, 150 + move_h / 2);
    EXPECT_EQ(cpBodyGetMass(body), 60);
    // An infinite moment means no contact can turn the figure.
    EXPECT_TRUE(std::isinf(cpBodyGetMoment(body)));
    // The drop starts fully elastic with friction 0.85; the settle later changes both.
    EXPECT_DOUBLE_EQ(cpShapeGetElasticity(player->shape), 1.0);
    EXPECT_DOUBLE_EQ(cpShapeGetFriction(player->shape), (double)0.85f);
    EXPECT_EQ((int)cpShapeGetCollisionType(player->shape), COLLISION_PLAYER);
    EXPECT_STREQ(static_cast<const char*>(cpShapeGetUserData(player->shape)), "STICKMAN");

    Entity* cloud = entity_find("CLOUD");
    ASSERT_NE(cloud, nullptr);
    EXPECT_STREQ(cloud->frame->name, "CLOUD");
    EXPECT_EQ(cloud->x, 263);
    EXPECT_EQ(cloud->y, 225);
    EXPECT_EQ(cloud->speed, 3);
    EXPECT_EQ(cloud->shape, nullptr);
    EXPECT_FALSE(run_started) << "a new figure leaves run_started to the reset";
}

TEST_F(PlayerTest, DropSettlesOnTheTwentiethUpdateOnTheGround)
{
    // Taken before the first step; until the settle the body may fall and bounce but must not move
    // sideways.
    float start_x = (float)cpBodyGetPosition(body).x;
    int grounded = 0;
    bool bounced = false;
    // The same steps as update(), with the ground read between the physics step and player_update,
    // so the count matches what player_update sees.
    for (int i = 0; i < 600 && !run_started; ++i) {
        cpSpaceStep(physics_get_space(), 1.0 / 60.0);
        // The count is of grounded updates in total, not in a row: a bounce that lifts the figure
        // off the floor does not start it over.
        if (on_ground())
            grounded++;
        else if (grounded > 0)
            bounced = true;
        player_update();
        test_render_queue_clear();
        EXPECT_EQ(frame(), "STICKFIGURE_MOVE_1");
        // run_started turns true on exactly the update that sees the figure grounded for the
        // twentieth time, and never before.
        EXPECT_EQ(run_started, grounded == 20) << "update " << i << ", " << grounded << " on the ground";
        if (!run_started)
            EXPECT_EQ((float)cpBodyGetPosition(body).x, start_x) << "not held before the settle";
    }
    ASSERT_TRUE(run_started);
    EXPECT_TRUE(bounced) << "the drop bounces on the floor";
    EXPECT_EQ(player->counter, 0);
    // The settle makes the figure nearly inelastic, at 0.1, and raises its friction to 0.9.
    EXPECT_DOUBLE_EQ(cpShapeGetElasticity(player->shape), (double)0.1f);
    EXPECT_DOUBLE_EQ(cpShapeGetFriction(player->shape), (double)0.9f);
    EXPECT_EQ(cpBodyGetPosition(body).x, 70) << "held at x 70 from the settle on";
}

TEST_F(PlayerTest, RunCycleShowsFiveFirstAndSixSecondFramesDrawnOneUpdateBehind)
{
    settle();
    // Three full cycles of 11 updates each.
    for (int i = 0; i < 33; ++i) {
        float last_x = player->x, last_y = player->y;
        QueuedDraw d = update();
        // Within each cycle of 11, counts 0 to 4 show MOVE_1 and 5 to 10 show MOVE_2; for example,
        // i of 16 gives 16 % 11 = 5, so MOVE_2.
        const char* expected = i % 11 < 5 ? "STICKFIGURE_MOVE_1" : "STICKFIGURE_MOVE_2";
        EXPECT_EQ(frame(), expected) << "update " << i + 1;
        EXPECT_EQ(d.bitmap, bitmap_of(expected));
        // The request carries the x and y from before this update, so the draw lags the body by
        // one update. The entity's x and y are synced from the body only after the request is
        // queued.
        EXPECT_EQ(d.x, last_x);
        EXPECT_EQ(d.y, last_y);
        EXPECT_TRUE(test_color_is(d.tint, 255, 255, 255, 255));
        // The stored corner is the body centre minus half of the current frame, so a change of
        // frame moves it even when the body does not move.
        EXPECT_EQ(player->x, (float)(cpBodyGetPosition(body).x - player->frame->width / 2));
        EXPECT_EQ(player->y, (float)(cpBodyGetPosition(body).y - player->frame->height / 2));
    }
}

TEST_F(PlayerTest, SlideLastsSixtySixUpdatesDrawnFifteenLower)
{
    settle();
    // Setting the flag is enough to start a slide; its count runs from the next update.
    entity_set_flags(player, PLAYER_SLIDE);
    for (int i = 1; i <= 66; ++i) {
        float last_y = player->y;
        QueuedDraw d = update();
        EXPECT_EQ(frame(), "STICKFIGURE_SLIDE") << "update " << i;
        EXPECT_EQ(d.bitmap, bitmap_of("STICKFIGURE_SLIDE"));
        // The slide frame is drawn 15 pixels below the stored y. The flag holds through 65 updates
        // and is cleared during the 66th, which still shows the slide.
        EXPECT_EQ(d.y, last_y + 15) << "update " << i;
        EXPECT_EQ(flag(PLAYER_SLIDE), i < 66) << "update " << i;
    }
    float last_y = player->y;
    QueuedDraw d = update();
    // The 67th update is back to a run frame, drawn with no offset.
    EXPECT_NE(frame(), "STICKFIGURE_SLIDE");
    EXPECT_EQ(d.y, last_y) << "no offset once the slide is over";
}

TEST_F(PlayerTest, AttackLastsFortyFiveUpdatesWithTheFrameOfTheMovement)
{
    settle();
    entity_set_flags(player, PLAYER_ATTACK);
    for (int i = 1; i <= 45; ++i) {
        float last_y = player->y;
        QueuedDraw d = update();
        // On the ground the attack shows the running attack at the stored y, and it ends within
        // its 45th update.
        EXPECT_EQ(frame(), "STICKFIGURE_ATTACK_RUN") << "update " << i;
        EXPECT_EQ(d.y, last_y);
        EXPECT_EQ(flag(PLAYER_ATTACK), i < 45) << "update " << i;
    }

    // Attacking while sliding shows the sliding attack, drawn 20 lower.
    entity_set_flags(player, PLAYER_SLIDE | PLAYER_ATTACK);
    // Both flags set at once start their counts together, so after the 45 attack updates the slide
    // still has 21 of its 66 left.
    for (int i = 1; i <= 45; ++i) {
        float last_y = player->y;
        QueuedDraw d = update();
        EXPECT_EQ(frame(), "STICKFIGURE_ATTACK_SLIDE") << "update " << i;
        EXPECT_EQ(d.y, last_y + 20);
    }
    EXPECT_FALSE(flag(PLAYER_ATTACK));
    EXPECT_TRUE(flag(PLAYER_SLIDE));

    // In the air it is the jumping attack.
    for (int i = 0; i < 40 && flag(PLAYER_SLIDE); ++i)
        update();
    // The remaining 21 slide updates fit within the 40-update bound, and the figure is running
    // again.
    ASSERT_FALSE(flag(PLAYER_SLIDE));
    // The jump is set first and given one update to launch, so the attack below starts while the
    // figure is in the air.
    entity_set_flags(player, PLAYER_JUMP);
    update();
    entity_set_flags(player, PLAYER_ATTACK);
    update();
    // The attack frame follows the movement state: jump wins over run.
    EXPECT_EQ(frame(), "STICKFIGURE_ATTACK_JUMP");
}

TEST_F(PlayerTest, LaunchTakesTheImpulseOffTheVerticalSpeedAndKeepsTheHorizontal)
{
    settle();
    // Thirty more updates of running before the first case.
    for (int i = 0; i < 30; ++i)
        update();

    struct Case {
        const char* label;
        cpVect given;
    };
    for (const Case& c : {Case{"from rest", cpv(0, 0)}, Case{"while moving", cpv(40, 25)}}) {
        SCOPED_TRACE(c.label);
        // Waits for any earlier jump to land, so each case starts on the floor with no jump in
        // progress.
        for (int i = 0; i < 200 && (flag(PLAYER_JUMP) || !on_ground()); ++i)
            update();
        ASSERT_TRUE(on_ground());
        entity_set_flags(player, PLAYER_JUMP);
        // The velocity is set before the step, so it goes through the space as it would in play;
        // the value read after the step is what player_update works on.
        cpBodySetVelocity(body, c.given);
        cpSpaceStep(physics_get_space(), 1.0 / 60.0);
        // Still on the ground after the step, so the launch is from the floor.
        ASSERT_TRUE(on_ground());
        cpVect before = cpBodyGetVelocity(body);
        player_update();
        test_render_queue_clear();
        cpVect after = cpBodyGetVelocity(body);
        EXPECT_EQ(after.x, before.x);
        // The launch subtracts 350 from the vertical speed, since up is negative y with gravity at
        // +600, and leaves the horizontal speed as it was; from rest that gives -350.
        EXPECT_DOUBLE_EQ(after.y, before.y - 350);
        if (c.given.x == 0 && c.given.y == 0)
            EXPECT_NEAR(after.y, -350, 1e-6);

        // Up, and down again: the jump ends when it lands.
        int in_air = 0;
        // The jump flag is cleared on landing; 200 updates bound the wait.
        for (int i = 0; i < 200 && flag(PLAYER_JUMP); ++i) {
            update();
            EXPECT_EQ(frame(), "STICKFIGURE_MOVE_1");
            in_air += on_ground() ? 0 : 1;
        }
        EXPECT_FALSE(flag(PLAYER_JUMP));
        // At 350 px/s upward against 600 px/s², the figure rises for 350 / 600 ≈ 0.58 s and falls
        // for about as long, near 70 updates of 1/60 s; requiring more than 30 leaves room for
        // contacts.
        EXPECT_GT(in_air, 30) << "a jump of 350 px/s against 600 px/s² lasts about 70 updates";
    }
}

TEST_F(PlayerTest, DeathLastsSixtyUpdatesAndEndsAtSeventyAtRest)
{
    settle();
    // One update past the settle, so the hold at x 70 is in force before the death.
    update();
    entity_set_flags(player, PLAYER_DEAD);
    // A push up and to the right: a dead figure is left to the physics, so by update 20 it has
    // drifted past 80.
    cpBodySetVelocity(body, cpv(120, -150));
    for (int i = 1; i <= 60; ++i) {
        update();
        if (i < 60) {
            EXPECT_TRUE(flag(PLAYER_DEAD)) << "update " << i;
            EXPECT_FALSE(flag(PLAYER_BLINK));
            EXPECT_EQ(frame(), "STICKFIGURE_DEAD");
        }
        if (i == 20)
            EXPECT_GT(cpBodyGetPosition(body).x, 80) << "a dead figure is not held";
    }
    // The 60th update ends the death and starts the blink. It still shows the dead frame, and it
    // puts the body back at x 70 at rest.
    EXPECT_FALSE(flag(PLAYER_DEAD));
    EXPECT_TRUE(flag(PLAYER_BLINK));
    EXPECT_EQ(frame(), "STICKFIGURE_DEAD") << "the last dead update still shows it";
    EXPECT_EQ(cpBodyGetPosition(body).x, 70);
    EXPECT_EQ(cpBodyGetVelocity(body).x, 0);
    EXPECT_EQ(cpBodyGetVelocity(body).y, 0);
}

TEST_F(PlayerTest, DeathEndsEarlyOnceTheDeadFigureIsOffTheLeftEdge)
{
    settle();
    update();
    entity_set_flags(player, PLAYER_DEAD);
    // Moves the body far past the left edge; player->x is not yet synced from it.
    cpBodySetPosition(body, cpv(-300, cpBodyGetPosition(body).y));
    update();
    EXPECT_TRUE(flag(PLAYER_DEAD)) << "the test reads where the figure was last drawn";
    // The second update sees the stored x off the left edge and ends the death at once, without
    // waiting out the 60 updates.
    update();
    EXPECT_FALSE(flag(PLAYER_DEAD));
    EXPECT_TRUE(flag(PLAYER_BLINK));
    EXPECT_EQ(cpBodyGetPosition(body).x, 70);
}

TEST_F(PlayerTest, BlinkIsTranslucentInFourWindowsOfItsHundredAndTwentyUpdates)
{
    settle();
    // The death starts here, and 59 updates keep it going.
    entity_set_flags(player, PLAYER_DEAD);
    for (int i = 1; i < 60; ++i)
        update();
    // The update that ends the death is the blink's first.
    for (int n = 1; n <= 120; ++n) {
        QueuedDraw d = update();
        // Alpha is 105 in blink updates 15–30, 45–60, 75–90 and 105–120, four windows of 16
        // updates each, and 255 elsewhere; for example, update 44 is opaque and 45 is translucent.
        bool translucent = (n >= 15 && n <= 30) || (n >= 45 && n <= 60) || (n >= 75 && n <= 90) ||
                           (n >= 105 && n <= 120);
        EXPECT_TRUE(test_color_is(d.tint, 255, 255, 255, translucent ? 105 : 255)) << "blink update " << n;
        // Cleared on the 120th blink update, which still draws translucent.
        EXPECT_EQ(flag(PLAYER_BLINK), n < 120) << "blink update " << n;
    }
    // The first update after the blink draws fully opaque.
    EXPECT_TRUE(test_color_is(update().tint, 255, 255, 255, 255));
}

TEST_F(PlayerTest, LivingFigureOnTheGroundIsHeldAtSeventy)
{
    settle();
    // Five updates after the settle, so the figure stands at rest on the floor.
    for (int i = 0; i < 5; ++i)
        update();
    const double floor_y = cpBodyGetPosition(body).y; // standing on the floor
    struct Case {
        const char* label;
        double x, y;
        int flags;
        double expected_x;
    };
    // The hold moves a living figure on the floor to x 70 unless its x already lies in [50, 51). A
    // figure in the air, or a dead one, is left where it was put.
    const Case cases[] = {
        {"on the ground, right of its place", 200, floor_y, 0, 70},
        {"on the ground, left of its place", 20, floor_y, 0, 70},
        {"x in [50, 51) is left alone", 50.5, floor_y, 0, 50.5},
        {"x just under 50", 49.9, floor_y, 0, 70},
        {"in the air", 200, 250, 0, 200},
        {"dead on the ground", 200, floor_y, PLAYER_DEAD, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts with no death or blink left from the one before, then gets its own
        // flags.
        entity_clear_flags(player, PLAYER_DEAD | PLAYER_BLINK);
        entity_set_flags(player, c.flags);
        // Zero velocity, so the step does not carry the body away from where it is placed.
        cpBodySetVelocity(body, cpvzero);
        cpBodySetPosition(body, cpv(c.x, c.y));
        update();
        EXPECT_NEAR(cpBodyGetPosition(body).x, c.expected_x, 1e-3);
        // Afterwards the figure is put back, alive, at 70 and run for one update, so the next case
        // starts from the same settled state.
        entity_clear_flags(player, PLAYER_DEAD);
        cpBodySetPosition(body, cpv(70, floor_y));
        update();
    }
}
