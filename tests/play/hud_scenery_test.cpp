// The drifting cloud and the scrolling ground.
#include <gtest/gtest.h>

#include "scene_test_world.h"

namespace {

// Each case starts from a fresh play world. TearDown writes the saved ground width back before
// refreshing, because some cases change the width on the ground's frame itself.
class SceneryTest : public ::testing::Test {
protected:
    Entity* ground = nullptr;
    float ground_width = 0;

    void SetUp() override
    {
        ASSERT_TRUE(test_play_world_fresh());
        ground = entity_find("GROUND");
        ground_width = ground->frame->width;
    }
    void TearDown() override
    {
        ground->frame->width = ground_width;
        test_play_world_fresh();
    }

    // Takes the queued requests, empties the queue and expects exactly one. On an empty queue it
    // returns a default QueuedDraw, so a failed expectation does not go on to read past the end of
    // the vector.
    static QueuedDraw only_draw()
    {
        std::vector<QueuedDraw> d = test_queued_draws();
        test_render_queue_clear();
        EXPECT_EQ(d.size(), 1u);
        return d.empty() ? QueuedDraw{} : d[0];
    }
};

} // namespace

TEST_F(SceneryTest, CloudTurnsOnceWhollyBeyondEitherEdgeAtANewHeight)
{
    ASSERT_TRUE(game_entities_create());
    Entity* cloud = entity_find("CLOUD");
    // A width of 100 keeps the numbers simple. From -96 one update moves it 3 to -99, whose right
    // edge is still at 1. The next update reaches -102, whose right edge is at -2, and the cloud
    // turns there.
    cloud->frame->width = 100;
    const float h = cloud->frame->height;

    // Drifting left: at -99 it is still on the screen by a pixel.
    cloud->x = -96;
    cloud->y = 225;
    cloud_update();
    EXPECT_EQ(only_draw().x, -99);
    EXPECT_EQ(cloud->y, 225);
    EXPECT_EQ(cloud_direction, -1);

    cloud_update();
    QueuedDraw d = only_draw();
    EXPECT_EQ(d.x, -102) << "it turns where it is";
    EXPECT_EQ(d.bitmap, cloud->frame->bitmap);
    EXPECT_EQ(cloud_direction, 1);
    // The new height keeps the whole cloud between 1 and the ground at 510.
    EXPECT_GE(cloud->y, 1);
    EXPECT_LE(cloud->y, 510 - h);
    EXPECT_EQ(d.y, cloud->y);

    cloud_update();
    EXPECT_EQ(only_draw().x, -99) << "then drifts right";

    // Drifting right: at 800 it has not left yet, at 803 it has.
    cloud->x = 797;
    cloud->y = 40;
    cloud_update();
    EXPECT_EQ(only_draw().x, 800);
    EXPECT_EQ(cloud_direction, 1);
    EXPECT_EQ(cloud->y, 40);
    // From 800 the cloud moves to 803, past the right edge, and turns. It is drawn at 803 before
    // drifting back to 800.
    cloud_update();
    EXPECT_EQ(only_draw().x, 803);
    EXPECT_EQ(cloud_direction, -1);
    EXPECT_GE(cloud->y, 1);
    EXPECT_LE(cloud->y, 510 - h);
    cloud_update();
    EXPECT_EQ(only_draw().x, 800);
}

TEST_F(SceneryTest, CloudHeightsStayAboveTheGround)
{
    ASSERT_TRUE(game_entities_create());
    Entity* cloud = entity_find("CLOUD");
    const float w = cloud->frame->width;
    const float h = cloud->frame->height;
    for (int turn = 0; turn < 50; ++turn) {
        // Each round sets the cloud half a pixel past the edge it is drifting toward, so every
        // update turns it. Over 50 rounds this gives 50 new heights, each checked for range and
        // for being a whole number.
        cloud->x = cloud_direction < 0 ? -w - 0.5f : 800.5f;
        cloud_update();
        test_render_queue_clear();
        EXPECT_GE(cloud->y, 1);
        EXPECT_LE(cloud->y + h, 510);
        EXPECT_EQ(cloud->y, (float)(int)cloud->y);
    }
}

TEST_F(SceneryTest, NoCloudNoDrawing)
{
    // SetUp does not call game_entities_create, so there is no CLOUD and the queue stays empty.
    cloud_update();
    EXPECT_EQ(render_queue_head(), nullptr);
}

TEST_F(SceneryTest, GroundStandsStillUntilTheRunThenScrollsAsTwoTiles)
{
    // Until the run starts, the ground is queued once per update at (0, 510) in an untinted white.
    for (int i = 0; i < 3; ++i) {
        ground_update();
        QueuedDraw d = only_draw();
        EXPECT_EQ(d.bitmap, ground->frame->bitmap);
        EXPECT_EQ(d.x, 0);
        EXPECT_EQ(d.y, 510);
        EXPECT_TRUE(test_color_is(d.tint, 255, 255, 255, 255));
    }

    // Once the run starts, each update moves the ground 3 left and queues two tiles. The second
    // sits one ground width to the right of the first.
    run_started = true;
    for (float x : {-3.0f, -6.0f, -9.0f}) {
        ground_update();
        std::vector<QueuedDraw> d = test_queued_draws();
        test_render_queue_clear();
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[0].x, x);
        EXPECT_EQ(d[1].x, x + ground_width);
        EXPECT_EQ(d[0].y, 510);
        EXPECT_EQ(d[1].y, 510);
        EXPECT_EQ(d[1].bitmap, ground->frame->bitmap);
    }
}

TEST_F(SceneryTest, GroundWrapsOnceItsFirstTileHasLeftTheScreen)
{
    ground->frame->width = 800;
    run_started = true;
    // With an 800 width, -798 moves to -801. Both tiles are still drawn, at -801 and -1. The first
    // tile has then left the screen, so x resets to 0, and the next update draws at -3 and 797.
    ground->x = -798;

    ground_update();
    std::vector<QueuedDraw> d = test_queued_draws();
    test_render_queue_clear();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].x, -801);
    EXPECT_EQ(d[1].x, -1);
    EXPECT_EQ(ground->x, 0);

    ground_update();
    d = test_queued_draws();
    test_render_queue_clear();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].x, -3);
    EXPECT_EQ(d[1].x, 797);

    // A first tile whose right edge is exactly on the left edge stays.
    ground->x = -797;
    ground_update();
    test_render_queue_clear();
    EXPECT_EQ(ground->x, -800);
    ground_update();
    test_render_queue_clear();
    EXPECT_EQ(ground->x, 0);
}
