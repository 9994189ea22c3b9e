// The loading screen and its progress bars.
#pragma once

#include <allegro5/allegro.h>

struct ProgressBar {
    const char* name;
    float x;
    float y;
    float x2;
    float y2;
    float thickness;
    float width;
    float height;
    float rx;
    float ry;
    float progress;
    float step;
    int frame_count;
    bool done;
    ALLEGRO_COLOR outline_color;
    ALLEGRO_COLOR fill_color;
    ProgressBar* next;
    ProgressBar* prev;
};

extern ProgressBar* progress_bar_list;

ProgressBar* progress_bar_list_head();
ProgressBar* progress_bar_list_set_head(ProgressBar** source);
ProgressBar* progress_bar_create(const char* name, float x, float y, float width, float height, float rx, float ry,
                                 ALLEGRO_COLOR outline_color, ALLEGRO_COLOR fill_color, float thickness,
                                 bool append);
ProgressBar* progress_bar_list_append(ProgressBar** source);
ProgressBar* progress_bar_remove(const char* name);
ProgressBar* progress_bar_find(const char* name);
void progress_bars_draw();
bool progress_bar_list_free(ProgressBar* first);

// Runs the loading screen to its end: 300 frames paced by the display's
// flips. Returns the number of frames drawn.
int loading_screen_run();
