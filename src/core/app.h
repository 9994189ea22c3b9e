// The one application record, start-up and shutdown.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

struct App {
    ALLEGRO_DISPLAY* display;
    ALLEGRO_EVENT timer_event;
    ALLEGRO_EVENT_QUEUE* timer_queue;
    ALLEGRO_EVENT input_event;
    ALLEGRO_EVENT_QUEUE* input_queue;
    ALLEGRO_TIMER* timer;
    ALLEGRO_FONT* text_font;
    ALLEGRO_FONT* button_font;
    ALLEGRO_COLOR clear_color;
    ALLEGRO_BITMAP* icon;
    ALLEGRO_BITMAP* cursor;
    bool quit;
    bool playing;
    bool in_options;
    bool in_high_score;
    bool in_how_to_play;
    bool paused;
};

// Set by app_run before anything else; tests may point it at a record of
// their own.
extern App* app;

App* app_get();

// The application core's set-up step: window, file access through the
// virtual file system, cursor, icon, fonts, keyboard, mouse, timer and the
// two event queues. Shows an error box and returns false on a failure.
bool app_init();

// Releases the lists of every subsystem, the timer queue, the timer, the
// fonts, the icon and the cursor, and stops the virtual file system.
void app_shutdown(App* a);

// The whole program: start-up, loading screen, main loop, shutdown. Returns
// 0; a failed set-up step ends the process with exit code 1.
int app_run(int argc, char** argv);

// Starts the game library and the addons the core needs (what app_run does
// before its set-up steps). Tests call it too.
void app_libraries_start(const char* program_path);
