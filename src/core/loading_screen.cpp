/*
 * Draws the loading screen: one progress bar, kept in a global circular list of named bars, filled
 * a step at a time over the display's flips on top of an optional background. progress_bar_create
 * derives the far corner, and a step of one hundredth of the width. progress_bars_draw clamps
 * progress to the width and marks the bar done before drawing its outline and fill.
 * loading_screen_run creates the bar "pb1", advances it every third frame until it reaches its
 * width, then removes it and returns the number of frames drawn.
 */
#include "core/loading_screen.h"

#include <allegro5/allegro_primitives.h>

#include <new>

#include "core/app.h"
#include "core/assets/asset_files.h"
#include "core/list.h"
#include "core/main_loop.h"

ProgressBar* progress_bar_list = nullptr;

// Watches each frame just before its flip; the game never sets it. Declared
// in tests/support/test_only_hooks.h.
static void (*frame_observer)(int frame, const ProgressBar* bar) = nullptr;

void loading_screen_set_observer(void (*observer)(int frame, const ProgressBar* bar))
{
    frame_observer = observer;
}

ProgressBar* progress_bar_list_head()
{
    return progress_bar_list;
}

ProgressBar* progress_bar_list_set_head(ProgressBar** source)
{
    progress_bar_list = *source;
    return progress_bar_list;
}

ProgressBar* progress_bar_create(const char* name, float x, float y, float width, float height, float rx, float ry,
                                 ALLEGRO_COLOR outline_color, ALLEGRO_COLOR fill_color, float thickness,
                                 bool append)
{
    ProgressBar* bar = new (std::nothrow) ProgressBar{};
    if (bar == nullptr)
        return nullptr;
    bar->name = name;
    bar->x = x;
    bar->y = y;
    bar->x2 = x + width;
    bar->y2 = y + height;
    bar->thickness = thickness;
    bar->width = width;
    bar->height = height;
    bar->rx = rx;
    bar->ry = ry;
    bar->progress = 0;
    // A bar fills in 100 steps: width 300 gives a step of 3.
    bar->step = width / 100;
    bar->frame_count = 0;
    bar->done = false;
    bar->outline_color = outline_color;
    bar->fill_color = fill_color;
    if (append)
        clist::append(&progress_bar_list, bar);
    return bar;
}

ProgressBar* progress_bar_list_append(ProgressBar** source)
{
    return clist::append(&progress_bar_list, *source);
}

ProgressBar* progress_bar_remove(const char* name)
{
    return clist::remove_named(&progress_bar_list, name, clist::delete_node<ProgressBar>);
}

ProgressBar* progress_bar_find(const char* name)
{
    return clist::find_named(progress_bar_list, name);
}

void progress_bars_draw()
{
    clist::for_each(progress_bar_list, [](ProgressBar* bar) {
        // Clamping keeps the fill inside the outline when a step overshoots; this is the only
        // place done is set.
        if (bar->progress > bar->width) {
            bar->progress = bar->width;
            bar->done = true;
        }
        // The outline is drawn first, then the fill from x to x + progress over it.
        al_draw_rounded_rectangle(bar->x, bar->y, bar->x2, bar->y2, bar->rx, bar->ry, bar->outline_color,
                                  bar->thickness);
        al_draw_filled_rounded_rectangle(bar->x, bar->y, bar->x + bar->progress, bar->y2, bar->rx, bar->ry,
                                         bar->fill_color);
    });
}

bool progress_bar_list_free(ProgressBar* first)
{
    return clist::free_all(first, clist::delete_node<ProgressBar>);
}

int loading_screen_run()
{
    App* a = app_get();
    // A background that fails to load is allowed: the bar is drawn on the clear color alone.
    ALLEGRO_BITMAP* background = asset_bitmap_load("background_day.png");
    // Appended to progress_bar_list, so progress_bars_draw draws it along with any other bars
    // already in the list.
    ProgressBar* bar = progress_bar_create("pb1", 243, 275, 300, 50, 10, 10, al_map_rgba(0, 0, 0, 127),
                                           al_map_rgba(0, 0, 255, 127), 5, true);
    int frames = 0;
    // Without a bar there is nothing to fill: the screen is skipped.
    while (bar != nullptr && bar->progress < bar->width) {
        // frame_count counts to 3 and is then reset as progress moves one step. For the 300-wide
        // bar, 100 steps take 300 frames.
        bar->frame_count += 1;
        // This loop takes no events, so each frame acknowledges any resize and rescales the
        // logical screen to the current window size.
        al_acknowledge_resize(a->display);
        view_scale_to(LOGICAL_WIDTH, LOGICAL_HEIGHT);
        al_clear_to_color(a->clear_color);
        if (background != nullptr)
            al_draw_bitmap(background, 0, 0, 0);
        progress_bars_draw();
        ++frames;
        // The observer sees the frame's number and the bar with the progress just drawn, before
        // the flip.
        if (frame_observer != nullptr)
            frame_observer(frames, bar);
        al_flip_display();
        if (bar->frame_count == 3) {
            bar->progress += bar->step;
            bar->frame_count = 0;
        }
    }
    if (background != nullptr)
        asset_bitmap_destroy(background);
    // Removal by name deletes the first bar called pb1 in the list.
    progress_bar_remove("pb1");
    return frames;
}
