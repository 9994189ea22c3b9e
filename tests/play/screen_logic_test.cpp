// The per-update screen logic: which screen runs, the requests of a frame of
// play in their order, and the reset that ends a game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "play/hud.h"
#include "scene_test_world.h"
#include "spawner_probe.h"

namespace {

// Each test starts from a clean world and leaves one behind in TearDown too, so a figure, cloud or
// obstacle made here does not reach later tests. Nothing is created until a test calls new_game.
class ScreenLogicTest : public ::testing::Test {
protected:
    App* a = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(test_play_world_fresh());
        a = app_get();
    }
    void TearDown() override
    {
        test_render_queue_clear();
        test_play_world_fresh();
    }

    void new_game()
    {
        // Creates the figure and the cloud; the playing flag then lets screen_update run frames of
        // play.
        ASSERT_TRUE(game_entities_create());
        a->playing = true;
    }

    // Frames of play until the figure has settled.
    void play_until_run_started()
    {
        // The same 600-frame bound as the figure's own tests, this time through the whole screen
        // update.
        for (int i = 0; i < 600 && !run_started; ++i) {
            screen_update();
            test_render_queue_clear();
        }
        ASSERT_TRUE(run_started);
    }

    // Counts only shapes on non-static bodies, so the four boundary segments never count.
    static int moving_shape_count()
    {
        int count = 0;
        cpSpaceEachShape(
            physics_get_space(),
            [](cpShape* s, void* n) {
                if (cpBodyGetType(cpShapeGetBody(s)) != CP_BODY_TYPE_STATIC)
                    ++*static_cast<int*>(n);
            },
            &count);
        return count;
    }
};

ALLEGRO_BITMAP* entity_bitmap(const char* name)
{
    Entity* e = entity_find(name);
    // Null for a missing entity or one without a frame.
    return e != nullptr && e->frame != nullptr ? e->frame->bitmap : nullptr;
}

} // namespace

TEST_F(ScreenLogicTest, FrameOfPlayQueuesEverythingInItsOrder)
{
    new_game();
    Entity* player = entity_find("STICKMAN");
    BitmapEntry* icon = frame_list_find(&player->frames, "STICKFIGURE_LIVES");
    icon->width = 30; // laid out as a 30-pixel icon

    screen_update();
    std::vector<QueuedDraw> d = test_queued_draws();
    // Nine requests on the first frame: background, cloud, figure, ground, three life icons, score
    // and time.
    ASSERT_EQ(d.size(), 9u);
    EXPECT_EQ(d[0].bitmap, entity_bitmap("BACKGROUND"));
    EXPECT_EQ(d[0].x, 0);
    EXPECT_EQ(d[0].y, 0);
    EXPECT_EQ(d[1].bitmap, entity_bitmap("CLOUD"));
    EXPECT_EQ(d[1].x, 260) << "the cloud drifts before the step";
    EXPECT_EQ(d[2].bitmap, test_frame_bitmap(player, "STICKFIGURE_MOVE_1"));
    // The figure is drawn at its starting corner, because its request is queued before its x and y
    // are synced from the body.
    EXPECT_EQ(d[2].x, 50);
    EXPECT_EQ(d[2].y, 150);
    EXPECT_EQ(d[3].bitmap, entity_bitmap("GROUND"));
    EXPECT_EQ(d[3].x, 0);
    EXPECT_EQ(d[3].y, 510);
    // The icons are laid from the right edge, 800 − 30 = 770 for the first, and 40 further left
    // for each further life: 730, then 690.
    const float icon_x[] = {770, 730, 690};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(d[4 + k].bitmap, icon->bitmap);
        EXPECT_EQ(d[4 + k].x, icon_x[k]);
        EXPECT_EQ(d[4 + k].y, 0);
    }
    // The score and time texts are callback requests without a bitmap: the score at the origin and
    // the time at x 290.
    EXPECT_EQ(d[7].draw, &hud_draw_score);
    EXPECT_EQ(d[7].bitmap, nullptr);
    EXPECT_EQ(d[7].x, 0);
    EXPECT_EQ(d[7].y, 0);
    EXPECT_EQ(d[8].draw, &hud_draw_time);
    EXPECT_EQ(d[8].bitmap, nullptr);
    EXPECT_EQ(d[8].x, 290);
    EXPECT_EQ(d[8].y, 0);
    // No request uses draw flags. Callback requests carry a black tint, and bitmap requests an
    // untinted white.
    for (const QueuedDraw& q : d) {
        EXPECT_EQ(q.draw_flags, 0);
        if (q.draw != nullptr)
            EXPECT_TRUE(test_color_is(q.tint, 0, 0, 0, 255));
        else
            EXPECT_TRUE(test_color_is(q.tint, 255, 255, 255, 255));
    }
}

TEST_F(ScreenLogicTest, ObstaclesAreVisitedWithTheFigureAndTheRunningGroundHasTwoTiles)
{
    new_game();
    play_until_run_started();
    // One life, so one icon; the spikes are added by hand once the run has started.
    lives = 1;
    Entity* spikes = obstacle_spawn("SPIKES");
    ASSERT_NE(spikes, nullptr);

    screen_update();
    std::vector<QueuedDraw> d = test_queued_draws();
    ASSERT_GE(d.size(), 9u);
    EXPECT_EQ(d[0].bitmap, entity_bitmap("BACKGROUND"));
    EXPECT_EQ(d[1].bitmap, entity_bitmap("CLOUD"));
    // The spawner may have added an obstacle of its own: the visited shapes
    // are whatever lies between the cloud and the ground.
    ALLEGRO_BITMAP* ground = entity_bitmap("GROUND");
    // The first ground tile after the cloud marks where the visited shapes end, and g is its
    // index.
    auto first_ground = std::find_if(d.begin() + 2, d.end(), [&](const QueuedDraw& q) { return q.bitmap == ground; });
    ASSERT_NE(first_ground, d.end());
    size_t g = (size_t)(first_ground - d.begin());
    std::vector<ALLEGRO_BITMAP*> visited;
    for (size_t i = 2; i < g; ++i)
        visited.push_back(d[i].bitmap);
    Entity* player = entity_find("STICKMAN");
    EXPECT_NE(std::find(visited.begin(), visited.end(), player->frame->bitmap), visited.end());
    EXPECT_NE(std::find(visited.begin(), visited.end(), spikes->frame->bitmap), visited.end());
    // After the visited shapes come two ground tiles, one icon, the score and the time: five in
    // all.
    ASSERT_EQ(d.size(), g + 5);
    EXPECT_EQ(d[g + 1].bitmap, ground);
    // The second tile starts one frame width to the right of the first, so the running ground
    // leaves no gap.
    EXPECT_EQ(d[g + 1].x, d[g].x + entity_find("GROUND")->frame->width);
    EXPECT_EQ(d[g + 2].x, 800 - frame_list_find(&player->frames, "STICKFIGURE_LIVES")->width)
        << "one life, one icon";
    EXPECT_EQ(d[g + 3].draw, &hud_draw_score);
    EXPECT_EQ(d[g + 4].draw, &hud_draw_time);
}

TEST_F(ScreenLogicTest, MainMenuQueuesOnlyTheBackground)
{
    // With no game going on, the main menu draws only the background, untinted.
    screen_update();
    std::vector<QueuedDraw> d = test_queued_draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].bitmap, entity_bitmap("BACKGROUND"));
    EXPECT_TRUE(test_color_is(d[0].tint, 255, 255, 255, 255));

    test_render_queue_clear();
    // background_queue alone queues the same single request.
    background_queue();
    d = test_queued_draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].bitmap, entity_bitmap("BACKGROUND"));
}

TEST_F(ScreenLogicTest, FlagsAndLivesDecideWhetherAFrameOfPlayRuns)
{
    struct Row {
        const char* label;
        bool playing, paused;
        int lives;
        bool options, how_to_play, high_score;
        bool plays;
    };
    // A frame of play runs only when playing, not paused, and with more than zero lives; while
    // playing, the options, how-to-play and high-score flags make no difference.
    const Row rows[] = {
        {"playing", true, false, 3, false, false, false, true},
        {"playing with one life", true, false, 1, false, false, false, true},
        {"playing, other flags ignored", true, false, 2, true, true, true, true},
        {"paused", true, true, 3, false, false, false, false},
        {"paused with no lives left", true, true, 0, false, false, false, false},
        {"no lives left", true, false, 0, false, false, false, false},
        {"lives below zero", true, false, -1, false, false, false, false},
        {"no lives, not playing", false, false, 0, false, false, false, false},
        {"paused flag without play", false, true, 3, false, false, false, false},
        {"options", false, false, 3, true, false, false, false},
        {"how to play", false, false, 3, false, true, false, false},
        {"high score", false, false, 3, false, false, true, false},
        {"main menu", false, false, 3, false, false, false, false},
    };
    new_game();
    Entity* cloud = entity_find("CLOUD");
    cpBody* body = cpShapeGetBody(entity_find("STICKMAN")->shape);
    // The high-score screen writes its files into the working directory.
    const std::string scratch = test_temp_dir("screen-logic");
    ASSERT_FALSE(scratch.empty());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        a->playing = r.playing;
        a->paused = r.paused;
        lives = r.lives;
        a->in_options = r.options;
        a->in_how_to_play = r.how_to_play;
        a->in_high_score = r.high_score;
        // The cloud's x and the body's speed are read before the frame, and each should change
        // only if the frame ran play.
        float cloud_x = cloud->x;
        cpVect speed = cpBodyGetVelocity(body);

        // Run inside the scratch directory, so any file a screen writes lands there.
        test_in_dir(scratch, [] { screen_update(); });
        std::vector<QueuedDraw> d = test_queued_draws();
        test_render_queue_clear();
        ASSERT_FALSE(d.empty());
        EXPECT_EQ(d[0].bitmap, entity_bitmap("BACKGROUND")) << "the background comes first on every screen";
        EXPECT_EQ(cloud->x != cloud_x, r.plays);
        EXPECT_EQ(cpBodyGetVelocity(body).y != speed.y, r.plays) << "the space steps only in play";
        // The time text is the callback request at x 290, and it is queued only in play.
        bool time_text = std::any_of(d.begin(), d.end(), [](const QueuedDraw& q) { return q.x == 290 && q.draw; });
        EXPECT_EQ(time_text, r.plays);
    }
    std::filesystem::remove_all(scratch);
}

TEST_F(ScreenLogicTest, ResetEndsTheGameAndKeepsWhatOutlivesIt)
{
    new_game();
    play_until_run_started();
    // Thirty frames with render_frame, so the clock and the texts move.
    for (int i = 0; i < 30; ++i) {
        screen_update();
        render_frame(); // the texts advance the clock
    }
    ASSERT_NE(obstacle_spawn("AMEAN"), nullptr);
    ASSERT_NE(obstacle_spawn("BRICK_WALL"), nullptr);
    score = 17;
    lives = 1;
    // A direction set here that the reset must keep.
    cloud_direction = 1;
    // The clock has advanced and the ground has scrolled, so the reset has something to undo.
    ASSERT_GT(time_frame_counter + time_seconds, 0);
    ASSERT_NE(entity_find("GROUND")->x, 0);

    game_reset();
    EXPECT_EQ(score, 0);
    EXPECT_EQ(lives, 3);
    EXPECT_FALSE(run_started);
    EXPECT_FALSE(a->playing);
    EXPECT_EQ(entity_find("STICKMAN"), nullptr);
    EXPECT_EQ(entity_find("CLOUD"), nullptr);
    EXPECT_EQ(entity_find("AMEAN"), nullptr);
    EXPECT_EQ(entity_find("BRICK_WALL"), nullptr);
    // After the reset no obstacle of any kind is counted.
    for (int count : obstacle_counts)
        EXPECT_EQ(count, 0);
    EXPECT_EQ(moving_shape_count(), 0) << "no body is left in the space";
    Entity* ground = entity_find("GROUND");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->x, 0);
    EXPECT_EQ(ground->y, 510);
    EXPECT_NE(entity_find("BACKGROUND"), nullptr);
    EXPECT_EQ(time_minutes, 0);
    EXPECT_EQ(time_seconds, 0);
    EXPECT_EQ(time_frame_counter, 0);
    EXPECT_EQ(cloud_direction, 1) << "the next cloud drifts the way the last one did";

    // A reset with no game going on changes nothing more.
    game_reset();
    EXPECT_EQ(lives, 3);
    EXPECT_NE(entity_find("GROUND"), nullptr);

    // The next game's clock starts at 00:00 with a full second to go.
    new_game();
    // Sixty frames make a second: frames 1 to 59 still read 00:00, and frame 60 reads 00:01.
    for (int i = 1; i <= 60; ++i) {
        screen_update();
        render_frame();
        EXPECT_STREQ(time_text, i < 60 ? "00:00" : "00:01") << "frame " << i;
    }
}

// What a game's reset keeps, the modules' own resets put back as at program
// start, for a run that starts over without starting the program again.
TEST_F(ScreenLogicTest, ModuleResetsPutWhatTheGameResetKeepsBackToItsStart)
{
    new_game();
    play_until_run_started();
    // Ninety frames, one and a half seconds, so the time text reads past 00:00.
    for (int i = 0; i < 90; ++i) {
        screen_update();
        render_frame();
    }
    cloud_direction = 1;
    game_reset();
    ASSERT_STRNE(time_text, "00:00") << "the text waits for its next drawing";
    ASSERT_EQ(cloud_direction, 1);

    // Values the module resets must put back, set by hand to something else.
    entity_find("GROUND")->x = -40;
    run_started = true;
    score = 9;
    lives = 0;
    // Each module reset restores its own part: the run flag, the clock and its text, the cloud's
    // direction to -1, the ground to (0, 510), and the score and lives to 0 and 3.
    player_reset();
    hud_reset();
    scenery_reset();
    score_lives_reset();
    EXPECT_FALSE(run_started);
    EXPECT_STREQ(time_text, "00:00");
    EXPECT_EQ(time_minutes + time_seconds + time_frame_counter, 0);
    EXPECT_EQ(cloud_direction, -1);
    EXPECT_EQ(entity_find("GROUND")->x, 0);
    EXPECT_EQ(entity_find("GROUND")->y, 510);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(lives, 3);
}

TEST_F(ScreenLogicTest, FigureAndObstaclesMeetAgainFromTheFirstFrameOfTheNextGame)
{
    new_game();
    play_until_run_started();
    game_reset();

    // Between games the pair collides without a game meaning.
    ASSERT_TRUE(game_entities_create());
    cpBody* body = cpShapeGetBody(entity_find("STICKMAN")->shape);
    Entity* spikes = obstacle_spawn("SPIKES");
    ASSERT_NE(spikes, nullptr);
    // The spikes are placed right on the figure and the space is stepped outside screen_update; no
    // life is lost and the figure stays alive, so no handler acts between games.
    cpBodySetPosition(cpShapeGetBody(spikes->shape), cpBodyGetPosition(body));
    cpSpaceStep(physics_get_space(), 1.0 / 60.0);
    EXPECT_EQ(lives, 3);
    EXPECT_FALSE(entity_find("STICKMAN")->flags & PLAYER_DEAD);
    obstacles_destroy_all();

    // The first frame of play of a game registers it again.
    a->playing = true;
    spikes = obstacle_spawn("SPIKES");
    ASSERT_NE(spikes, nullptr);
    cpBodySetPosition(cpShapeGetBody(spikes->shape), cpBodyGetPosition(body));
    // One screen_update both registers the handlers again and steps the space, and the figure
    // takes the hit in that same frame: one life lost and the death flag set.
    screen_update();
    EXPECT_EQ(lives, 2);
    EXPECT_TRUE(entity_find("STICKMAN")->flags & PLAYER_DEAD) << "the figure sees the hit in the same frame";
}

TEST_F(ScreenLogicTest, GameLeftDuringASpawnCooldownStartsTheNextWithTheRestOfIt)
{
    new_game();
    play_until_run_started();
    // Calls the spawner until it draws, at most 121 times, which runs out any cooldown left by an
    // earlier game.
    for (int i = 0; i <= 120 && !spawner_call_draws(); ++i) {
        // a cooldown left by an earlier game runs out
    }
    // Until the spawner makes an obstacle of its own; 120 frames of rest
    // follow.
    auto spawned = [] {
        int total = 0;
        for (int c : obstacle_counts)
            total += c;
        return total;
    };
    // Calls again until an obstacle exists; the cap only bounds a spawner that never makes one.
    for (int frame = 0; frame < 200000 && spawned() == 0; ++frame)
        spawner_call_draws();
    ASSERT_GT(spawned(), 0);
    // The obstacle is removed at once, and removing it does not end the cooldown.
    obstacles_destroy_all();
    // The first fifty frames of the 120-frame rest run in this game.
    for (int rest = 1; rest <= 50; ++rest)
        ASSERT_FALSE(spawner_call_draws()) << "cooling frame " << rest;

    // The reset and the new game fall in the middle of the rest.
    game_reset();
    ASSERT_TRUE(game_entities_create());
    // Set by hand in place of playing until the new figure settles.
    run_started = true;
    // The other 70 frames still cool, and the 121st call draws again, as if no reset had happened.
    for (int rest = 51; rest <= 120; ++rest)
        ASSERT_FALSE(spawner_call_draws()) << "cooling frame " << rest << " after the reset";
    EXPECT_TRUE(spawner_call_draws()) << "the cooldown ends where it would have";
}
