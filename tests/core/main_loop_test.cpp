// The main loop against the real timer: updates or drawings slower than the
// ticks must not freeze the picture.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include "core/app.h"
#include "core/main_loop.h"
#include "core/render_queue.h"
#include "support/test_support.h"

namespace {

int updates = 0;
int frames = 0;
int updates_since_frame = 0;
int most_updates_between_frames = 0;
int updates_to_run = 0;
double update_seconds = 0;

void no_buttons(App*) {}
int no_input(const void*, App*)
{
    return 0;
}
void no_drawing() {}
void nothing_to_free() {}
bool no_step()
{
    return true;
}

// Each update takes update_seconds and queues a drawing that takes
// draw_seconds; the last one asks the loop to end.
double draw_seconds = 0;

void slow_drawing(ALLEGRO_BITMAP*, float, float, int, ALLEGRO_COLOR)
{
    al_rest(draw_seconds);
}

void slow_update()
{
    al_rest(update_seconds);
    if (draw_seconds > 0)
        render_queue_push(nullptr, 0, 0, 0, opaque_white(), slow_drawing);
    ++updates_since_frame;
    if (updates_since_frame > most_updates_between_frames)
        most_updates_between_frames = updates_since_frame;
    if (++updates >= updates_to_run)
        app_get()->quit = true;
}

// Asked once per frame drawn.
bool count_frame()
{
    ++frames;
    updates_since_frame = 0;
    return false;
}

const AppHooks counting_hooks = {no_step,    no_step,     no_step,    no_buttons,      no_input,
                                 no_input,   slow_update, no_drawing, count_frame, nothing_to_free,
                                 nothing_to_free};

// Runs the real loop on the real timer for `count` updates of the given
// costs; returns how long it took, in seconds.
double run_loop(App* a, int count, double update_cost, double draw_cost)
{
    al_set_target_backbuffer(a->display);
    app_hooks_install(&counting_hooks);
    updates = frames = updates_since_frame = most_updates_between_frames = 0;
    updates_to_run = count;
    update_seconds = update_cost;
    draw_seconds = draw_cost;

    al_flush_event_queue(a->timer_queue);
    const double start = al_get_time();
    al_start_timer(a->timer);
    app_main_loop();
    al_stop_timer(a->timer);
    const double took = al_get_time() - start;
    al_flush_event_queue(a->timer_queue);
    render_queue_free(render_queue_head());
    a->quit = false;
    app_hooks_install(&game_hooks);
    return took;
}

} // namespace

TEST(MainLoop, UpdatesSlowerThanTheTicksStillShowFramesAndSkipNoUpdate)
{
    App* a = test_app();
    ASSERT_NE(a, nullptr) << "needs a display and the generated data";
    // Each update takes a tick and a half: the loop falls further behind
    // with every tick and never finds the timer queue empty again.
    const double tick = al_get_timer_speed(a->timer);
    const double took = run_loop(a, 60, tick * 1.5, 0);

    EXPECT_EQ(updates, 60);
    // Without the bound the loop draws one frame before the first tick and
    // none after. With it, no more updates run between two frames than fit
    // in LONGEST_WITHOUT_FRAME, and one more that was under way; a busier
    // machine makes the updates longer, and so fewer.
    const int most = (int)(LONGEST_WITHOUT_FRAME / update_seconds) + 1;
    EXPECT_LE(most_updates_between_frames, most) << frames << " frames in " << took << " s";
    EXPECT_GE(frames, 3) << "in " << took << " s";
}

TEST(MainLoop, DrawingSlowerThanTheTicksDoesNotLengthenEveryFrame)
{
    App* a = test_app();
    ASSERT_NE(a, nullptr) << "needs a display and the generated data";
    // Updates cost nothing, but each one's drawing takes a tick and a half.
    // A frame after n updates then takes 1.5 n ticks, during which more
    // ticks pile up than it drew; catching up on them costs nothing, so
    // without a bound in updates every frame drew more than the last
    // (1, 2, 3, 5, 7, 11, 16, 24, ... updates) and the game slowed to a halt.
    const double tick = al_get_timer_speed(a->timer);
    const double took = run_loop(a, 120, 0, tick * 1.5);

    EXPECT_EQ(updates, 120);
    const int most = (int)(LONGEST_WITHOUT_FRAME / tick + 0.5);
    EXPECT_LE(most_updates_between_frames, most) << frames << " frames in " << took << " s";
    EXPECT_GE(frames, 120 / most) << "in " << took << " s";
}
