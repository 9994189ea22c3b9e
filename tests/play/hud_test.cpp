// The heads-up display: the survival clock, the score and time texts as
// they are drawn, and the row of lives icons.
#include <gtest/gtest.h>

#include <allegro5/allegro_font.h>

#include <string>

#include "scene_test_world.h"

namespace {

// Text is drawn onto a 420 by 40 canvas, which SetUp makes the target. TearDown points drawing
// back at the display before freeing both bitmaps.
class HudTest : public ::testing::Test {
protected:
    App* a = nullptr;
    ALLEGRO_BITMAP* canvas = nullptr;
    ALLEGRO_BITMAP* reference = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(test_play_world_fresh());
        a = app_get();
        canvas = al_create_bitmap(420, 40);
        reference = al_create_bitmap(420, 40);
        ASSERT_NE(canvas, nullptr);
        ASSERT_NE(reference, nullptr);
        al_set_target_bitmap(canvas);
    }
    void TearDown() override
    {
        al_set_target_backbuffer(a->display);
        al_destroy_bitmap(canvas);
        al_destroy_bitmap(reference);
        test_play_world_fresh();
    }

    // n counted calls of the time text, as n frames of play draw them.
    void draw_time(int n)
    {
        // Each call is drawn with no bitmap and counts as one frame for the clock.
        for (int i = 0; i < n; ++i)
            hud_draw_time(nullptr, 0, 0, 0, al_map_rgba(0, 0, 0, 255));
    }

    // Draws on a white canvas with the callback, and the expected text on a
    // white reference; true when the two are the same pixel for pixel and
    // the text left a mark.
    bool draws_text(DrawCallback callback, ALLEGRO_COLOR tint, const char* expected)
    {
        // Drawing starts from the white blender, which is also the state the texts must leave
        // behind.
        blender_set(al_map_rgba(255, 255, 255, 255));
        al_set_target_bitmap(canvas);
        al_clear_to_color(al_map_rgb(255, 255, 255));
        callback(nullptr, 4, 2, 0, tint);
        al_set_target_bitmap(reference);
        al_clear_to_color(al_map_rgb(255, 255, 255));
        al_draw_text(a->text_font, tint, 4, 2, 0, expected);
        al_set_target_bitmap(canvas);

        bool same = true, marked = false;
        // Both bitmaps are locked as ABGR_8888, so each pixel reads as one uint32. Rows are
        // stepped by each region's own pitch, not by 420 times 4.
        ALLEGRO_LOCKED_REGION* c = al_lock_bitmap(canvas, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_READONLY);
        ALLEGRO_LOCKED_REGION* r = al_lock_bitmap(reference, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_READONLY);
        for (int y = 0; y < 40; ++y) {
            const uint32_t* cr = (const uint32_t*)((const char*)c->data + y * c->pitch);
            const uint32_t* rr = (const uint32_t*)((const char*)r->data + y * r->pitch);
            for (int x = 0; x < 420; ++x) {
                same = same && cr[x] == rr[x];
                // In this format the low 24 bits hold the colour and exclude alpha. Any non-white
                // pixel counts as a mark, so two blank bitmaps never pass as a match.
                marked = marked || (cr[x] & 0xFFFFFF) != 0xFFFFFF;
            }
        }
        al_unlock_bitmap(canvas);
        al_unlock_bitmap(reference);
        return same && marked;
    }
};

} // namespace

TEST_F(HudTest, ClockCountsSixtyCallsToTheSecondAndSixtySecondsToTheMinute)
{
    struct Step {
        int calls; // counted calls since the previous row
        const char* text;
    };
    // The calls add up from row to row. After 59 calls the text still reads 00:00, and the 60th
    // makes it 00:01. At 3600 calls it reads 01:00, at 35940 it reads 09:59, and 60 more give
    // 10:00.
    const Step steps[] = {
        {1, "00:00"},
        {58, "00:00"},
        {1, "00:01"},           // 60 calls
        {60 * 59, "01:00"},     // 3600
        {60 * 60 * 8 + 60 * 59, "09:59"},
        {60, "10:00"},          // 600 s
        {60 * 60 * 2 + 60 * 5, "12:05"},
    };
    for (const Step& s : steps) {
        draw_time(s.calls);
        EXPECT_STREQ(time_text, s.text);
    }
}

TEST_F(HudTest, ClockTextHasRoomForThreeDigitsOfMinutes)
{
    struct Case {
        int minutes, seconds, frames;
        const char* after_one_call;
    };
    // Setting the counter to 59 makes the single call finish a second. For example, 99:59 with the
    // counter at 59 carries over into both seconds and minutes, giving 100:00.
    const Case cases[] = {
        {99, 59, 59, "100:00"},
        {100, 0, 0, "100:00"},
        {3, 24, 59, "03:25"},
        {999, 58, 59, "999:59"},
        {999, 59, 59, "999:59"}, // the text stays there from 1000 minutes on
    };
    for (const Case& c : cases) {
        time_minutes = c.minutes;
        time_seconds = c.seconds;
        time_frame_counter = c.frames;
        draw_time(1);
        EXPECT_STREQ(time_text, c.after_one_call) << c.minutes << ":" << c.seconds;
    }
}

TEST_F(HudTest, ClockStandsStillWhilePausedOrWithNoLivesLeft)
{
    // 330 calls give 5 seconds with the counter at 30. Since the counter stays at 30 through 500
    // paused or lifeless calls, none of those calls is counted. Afterwards, 30 more calls finish
    // the sixth second.
    draw_time(60 * 5 + 30);
    ASSERT_STREQ(time_text, "00:05");
    struct Case {
        const char* label;
        bool paused;
        int lives;
    };
    for (const Case& c : {Case{"paused", true, 3}, Case{"no lives", false, 0}, Case{"below zero", false, -2}}) {
        SCOPED_TRACE(c.label);
        a->paused = c.paused;
        lives = c.lives;
        draw_time(500);
        EXPECT_STREQ(time_text, "00:05");
        EXPECT_EQ(time_frame_counter, 30);
    }
    a->paused = false;
    lives = 3;
    draw_time(30);
    EXPECT_STREQ(time_text, "00:06");
}

TEST_F(HudTest, TextsAreDrawnInTheirTintAndLeaveTheBlenderWhite)
{
    const ALLEGRO_COLOR black = al_map_rgba(0, 0, 0, 255);
    // The expected text is drawn with the app's text font at the same point, (4, 2), that
    // draws_text passes to the callback.
    EXPECT_TRUE(draws_text(hud_draw_score, black, "Score: 0")) << "a new game's score";
    EXPECT_TRUE(test_color_is(blender_color(), 255, 255, 255, 255));

    score = 1234;
    EXPECT_TRUE(draws_text(hud_draw_score, al_map_rgba(200, 0, 0, 255), "Score: 1234"));

    time_minutes = 12;
    time_seconds = 34;
    // With the counter at 0, the one counted call inside draws_text cannot reach a new second, so
    // the text stays 12:34.
    time_frame_counter = 0;
    EXPECT_TRUE(draws_text(hud_draw_time, black, "Survival Time: 12:34"));
    EXPECT_TRUE(test_color_is(blender_color(), 255, 255, 255, 255));
}

TEST_F(HudTest, LivesIconsRunRightToLeftFromTheRightEdge)
{
    ASSERT_TRUE(game_entities_create());
    Entity* player = entity_find("STICKMAN");
    BitmapEntry* icon = frame_list_find(&player->frames, "STICKFIGURE_LIVES");
    // With a width of 30, the first icon sits at 800 - 30 = 770, and each later one is 40 further
    // left.
    icon->width = 30;

    struct Case {
        int lives;
        std::vector<float> xs;
    };
    // Zero or negative lives queue nothing, and five lives keep the same 40-pixel step.
    const Case cases[] = {{3, {770, 730, 690}}, {1, {770}}, {0, {}}, {-1, {}}, {5, {770, 730, 690, 650, 610}}};
    for (const Case& c : cases) {
        lives = c.lives;
        hud_queue_lives();
        std::vector<QueuedDraw> d = test_queued_draws();
        test_render_queue_clear();
        ASSERT_EQ(d.size(), c.xs.size()) << c.lives << " lives";
        for (size_t k = 0; k < d.size(); ++k) {
            EXPECT_EQ(d[k].bitmap, icon->bitmap);
            EXPECT_EQ(d[k].x, c.xs[k]);
            EXPECT_EQ(d[k].y, 0);
            EXPECT_TRUE(test_color_is(d[k].tint, 255, 255, 255, 255));
        }
    }

    // An icon of a fractional width lands on whole pixels.
    lives = 2;
    icon->width = 30.5f;
    hud_queue_lives();
    std::vector<QueuedDraw> d = test_queued_draws();
    ASSERT_EQ(d.size(), 2u);
    // These values follow 800 - 30.5 = 769.5, cut to 769, then 769 - 40.5 = 728.5, cut to 728.
    // Each icon steps from the previous whole position.
    EXPECT_EQ(d[0].x, 769);
    EXPECT_EQ(d[1].x, 728);
    test_render_queue_clear();

    // Without a figure there is nothing to draw them with.
    physics_detach(player);
    entity_destroy(player);
    lives = 3;
    hud_queue_lives();
    EXPECT_EQ(render_queue_head(), nullptr);
}
