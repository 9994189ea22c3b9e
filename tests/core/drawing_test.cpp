// Drawing in a real window: the render queue's redraw, the view scaling and
// the loading screen.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <vector>

#include "core/app.h"
#include "core/loading_screen.h"
#include "core/main_loop.h"
#include "core/render_queue.h"
#include "support/test_only_hooks.h"
#include "support/test_support.h"

namespace {

// Creates a w-by-h bitmap filled with one colour, then restores the previous target so the caller
// keeps drawing to the backbuffer; the caller must destroy the bitmap.
ALLEGRO_BITMAP* solid(int w, int h, ALLEGRO_COLOR c)
{
    ALLEGRO_BITMAP* b = al_create_bitmap(w, h);
    ALLEGRO_BITMAP* old = al_get_target_bitmap();
    al_set_target_bitmap(b);
    al_clear_to_color(c);
    al_set_target_bitmap(old);
    return b;
}

struct Pixel {
    int r, g, b;
};

// Reads one pixel of the app display's backbuffer and converts it to 0–255 channels, so the tests
// compare exact integers.
Pixel back_pixel(int x, int y)
{
    unsigned char r, g, b;
    al_unmap_rgb(al_get_pixel(al_get_backbuffer(app_get()->display), x, y), &r, &g, &b);
    return {r, g, b};
}

struct CallbackSeen {
    int calls = 0;
    // Starts as a non-null marker so a later nullptr check proves the callback really stored the
    // null bitmap.
    ALLEGRO_BITMAP* bitmap = reinterpret_cast<ALLEGRO_BITMAP*>(1);
    float x = 0, y = 0;
    // Starts at -1 so a recorded 0 shows the callback ran with those flags.
    int flags = -1;
    ALLEGRO_COLOR tint{}, blender{};
} seen;

void record_callback(ALLEGRO_BITMAP* bitmap, float x, float y, int flags, ALLEGRO_COLOR tint)
{
    ++seen.calls;
    seen.bitmap = bitmap;
    seen.x = x;
    seen.y = y;
    seen.flags = flags;
    seen.tint = tint;
    // Captures the blender colour at the moment of the call, which is how the test sees what the
    // renderer set up around callbacks.
    seen.blender = blender_color();
}

class Drawing : public ::testing::Test {
protected:
    // Each test starts drawing to the backbuffer, at logical scale, on black; a fatal failure here
    // stops the test body from running.
    void SetUp() override
    {
        a = test_app();
        ASSERT_NE(a, nullptr) << "needs a display and the generated data";
        al_set_target_backbuffer(a->display);
        view_scale_to(LOGICAL_WIDTH, LOGICAL_HEIGHT);
        al_clear_to_color(al_map_rgb(0, 0, 0));
    }
    App* a = nullptr;
};

bool is_white(ALLEGRO_COLOR c)
{
    // Exact comparison: any channel slightly below 1 counts as not white.
    return c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1;
}

} // namespace

TEST_F(Drawing, RenderFrameDrawsInQueueOrderWithTintsThenEmpties)
{
    ALLEGRO_BITMAP* red = solid(40, 40, al_map_rgb(255, 0, 0));
    ALLEGRO_BITMAP* green = solid(40, 40, al_map_rgb(0, 255, 0));
    ALLEGRO_BITMAP* white = solid(40, 40, al_map_rgb(255, 255, 255));

    // Mouse out of the way of the probes.
    ASSERT_TRUE(test_pointer_warp(700, 500));

    render_queue_push(red, 100, 100, 0, al_map_rgba(255, 255, 255, 255), nullptr);
    render_queue_push(green, 100, 100, 0, al_map_rgba(255, 255, 255, 255), nullptr); // covers red
    render_queue_push(white, 200, 100, 0, al_map_rgba(0, 0, 255, 255), nullptr);    // tinted blue
    render_queue_push(white, 300, 100, 0, al_map_rgba(255, 255, 255, 255), nullptr); // untinted after a tint
    render_queue_push(white, 400, 100, 0, al_map_rgba(255, 255, 255, 105), nullptr); // translucent
    // Callback entry with no bitmap; the distinct tint values 1, 2, 3 let each channel be checked
    // separately.
    render_queue_push(nullptr, 12, 34, 0, al_map_rgba(1, 2, 3, 255), record_callback);
    render_queue_push(nullptr, 0, 0, 0, al_map_rgba(0, 0, 0, 0), nullptr); // nothing to draw

    // Resets the record just before the frame, so only calls made by this render_frame are
    // counted.
    seen = CallbackSeen{};
    render_frame();

    EXPECT_EQ(render_queue_head(), nullptr);
    EXPECT_TRUE(is_white(blender_color())) << "the blender is white after the frame";

    // Red and green share a position, so green winning here shows entries draw in push order.
    Pixel p = back_pixel(120, 120);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.r, 0);
    // White tinted by (0,0,255) keeps only blue.
    p = back_pixel(220, 120);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.b, 255);
    // Still plain white, so the earlier tint did not carry over to the next entry.
    p = back_pixel(320, 120);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 255);
    // 105 of 255 over black: about 41% white, not brighter than the source.
    p = back_pixel(420, 120);
    EXPECT_NEAR(p.r, 105, 3);

    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.bitmap, nullptr);
    EXPECT_FLOAT_EQ(seen.x, 12);
    EXPECT_FLOAT_EQ(seen.y, 34);
    EXPECT_EQ(seen.flags, 0);
    EXPECT_NEAR(seen.tint.g, 2 / 255.0f, 1e-6);
    EXPECT_NEAR(seen.blender.b, 3 / 255.0f, 1e-6) << "the blender carries the tint during the callback";

    al_destroy_bitmap(red);
    al_destroy_bitmap(green);
    al_destroy_bitmap(white);
}

TEST_F(Drawing, BarsAndCursorComeAfterTheQueue)
{
    ALLEGRO_BITMAP* white = solid(800, 600, al_map_rgb(255, 255, 255));
    render_queue_push(white, 0, 0, 0, al_map_rgba(255, 255, 255, 255), nullptr);
    ProgressBar* bar = progress_bar_create("probe", 50, 50, 100, 40, 0, 0, al_map_rgba(0, 0, 0, 255),
                                           al_map_rgba(0, 0, 255, 255), 2, true);
    bar->progress = 500; // beyond its width: drawn full and cut back
    ASSERT_TRUE(test_pointer_warp(300, 300));

    render_frame();

    // Progress 500 is clamped to the bar width of 100, and reaching the width marks the bar done.
    EXPECT_FLOAT_EQ(bar->progress, 100);
    EXPECT_TRUE(bar->done);
    // (140,70) lies inside the bar, which spans x 50–150 and y 50–90.
    Pixel p = back_pixel(140, 70);
    EXPECT_EQ(p.b, 255);
    EXPECT_LT(p.r, 10) << "the bar covers the queued image";
    // The cursor image's top-left corner sits at the pointer; some pixel of
    // it near the corner is no longer the white of the background.
    bool cursor_seen = false;
    // Scans an 8-by-8 square from the pointer and stops at the first pixel whose red drops below
    // 200.
    for (int dy = 0; dy < 8 && !cursor_seen; ++dy)
        for (int dx = 0; dx < 8 && !cursor_seen; ++dx)
            cursor_seen = back_pixel(300 + dx, 300 + dy).r < 200;
    EXPECT_TRUE(cursor_seen);

    progress_bar_remove("probe");
    al_destroy_bitmap(white);
}

TEST_F(Drawing, ViewScaleFollowsTheWindowPerAxis)
{
    struct Row {
        int w, h;
        float sx, sy;
    } rows[] = {{1600, 1200, 2, 2}, {1000, 600, 1.25f, 1}, {800, 600, 1, 1}};
    for (const Row& r : rows) {
        ASSERT_TRUE(al_resize_display(a->display, r.w, r.h));
        al_acknowledge_resize(a->display);
        ASSERT_EQ(al_get_display_width(a->display), r.w);
        view_scale_to(LOGICAL_WIDTH, LOGICAL_HEIGHT);
        const ALLEGRO_TRANSFORM* t = al_get_current_transform();
        EXPECT_FLOAT_EQ(t->m[0][0], r.sx) << r.w << "x" << r.h;
        EXPECT_FLOAT_EQ(t->m[1][1], r.sy) << r.w << "x" << r.h;
    }
    view_scale_identity();
    EXPECT_FLOAT_EQ(al_get_current_transform()->m[0][0], 1);
    // Puts the logical scale back so the identity transform does not leak into other tests.
    view_scale_to(LOGICAL_WIDTH, LOGICAL_HEIGHT);
}

namespace {
std::vector<float> filled;
void record_frame(int frame, const ProgressBar* bar)
{
    // Frames are numbered from 1 and must arrive one at a time with none skipped.
    EXPECT_EQ(frame, (int)filled.size() + 1);
    filled.push_back(bar->progress);
}
} // namespace

TEST_F(Drawing, LoadingScreenFillsInThreeHundredFrames)
{
    filled.clear();
    loading_screen_set_observer(record_frame);
    int frames = 0;
    test_in_dir(KESTOVAR_DATA_DIR, [&] { frames = loading_screen_run(); });
    loading_screen_set_observer(nullptr);

    EXPECT_EQ(frames, 300);
    ASSERT_EQ(filled.size(), 300u);
    for (int i = 0; i < 300; ++i)
        ASSERT_FLOAT_EQ(filled[i], 3.0f * (i / 3)) << "frame " << i + 1;
    EXPECT_FLOAT_EQ(filled.back(), 297);
    // The loading screen removes its bar when it finishes, so the list is empty.
    EXPECT_EQ(progress_bar_list_head(), nullptr) << "the bar is gone afterwards";
    EXPECT_FALSE(progress_bar_list_free(progress_bar_list_head()));
}
