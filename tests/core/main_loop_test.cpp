// The main loop against the real timer: updates slower than the ticks must
// not freeze the picture.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include "core/app.h"
#include "core/main_loop.h"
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

// Each update takes update_seconds; the last one asks the loop to end.
void slow_update()
{
    al_rest(update_seconds);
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

} // namespace

TEST(MainLoop, UpdatesSlowerThanTheTicksStillShowFramesAndSkipNoUpdate)
{
    App* a = test_app();
    ASSERT_NE(a, nullptr) << "needs a display and the generated data";
    al_set_target_backbuffer(a->display);
    app_hooks_install(&counting_hooks);
    updates = frames = updates_since_frame = most_updates_between_frames = 0;
    // Each update takes a tick and a half: the loop falls further behind
    // with every tick and never finds the timer queue empty again.
    const double tick = al_get_timer_speed(a->timer);
    update_seconds = tick * 1.5;
    updates_to_run = 60;

    al_flush_event_queue(a->timer_queue);
    const double start = al_get_time();
    al_start_timer(a->timer);
    app_main_loop();
    al_stop_timer(a->timer);
    const double took = al_get_time() - start;
    al_flush_event_queue(a->timer_queue);
    a->quit = false;
    app_hooks_install(&game_hooks);

    EXPECT_EQ(updates, updates_to_run);
    // Without the bound the loop draws one frame before the first tick and
    // none after. With it, no more updates run between two frames than fit
    // in LONGEST_WITHOUT_FRAME, and one more that was under way; a busier
    // machine makes the updates longer, and so fewer.
    const int most = (int)(LONGEST_WITHOUT_FRAME / update_seconds) + 1;
    EXPECT_LE(most_updates_between_frames, most) << frames << " frames in " << took << " s";
    EXPECT_GE(frames, 3) << "in " << took << " s";
}
