// The one application record, start-up and shutdown.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include "core/input.h"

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

// What the core calls in the game above it, at start-up, in every update and
// redraw, and at shutdown. The core knows the game only through this one
// record: app_run installs the game's record before anything else runs, and
// whatever drives app_update, app_redraw or render_frame without app_run
// installs the same record first.
struct AppHooks {
    // The set-up steps after app_init, in the order app_setup runs them;
    // false ends start-up.
    bool (*scene_create)();
    bool (*main_menu_create)();
    bool (*physics_world_create)();
    // Every update, in this order: the buttons' step (mouse test, clicks,
    // hover, slides) with the game's button handler, the keyboard and mouse
    // handlers, and (unless a handler quit) the screen logic.
    void (*buttons_update)(App* app);
    InputHandler on_keyboard_input;
    InputHandler on_mouse_input;
    void (*screen_update)();
    // Every redraw: the buttons drawn over the queued frame, and whether the
    // frame-rate text is on.
    void (*buttons_draw_all)();
    bool (*fps_counter_enabled)();
    // Shutdown, between the bitmap registry and the progress bars: the
    // buttons, then the entries of the button-image list.
    void (*buttons_free)();
    void (*button_images_free)();
};

// The game's record, filled by the game layer (ui/game_hooks.cpp).
extern const AppHooks game_hooks;

// Copies the record the core calls through from then on.
void app_hooks_install(const AppHooks* hooks);
const AppHooks* app_hooks();

// Set by app_run before anything else; whatever drives the core without
// app_run points it at a record of its own.
extern App* app;

App* app_get();

// The main menu's state: no game, no pause, no sub-screen, no quit.
void app_screen_flags_reset(App* a);

// The application core's set-up step: window, file access through the
// virtual file system, cursor, icon, fonts, keyboard, mouse, timer and the
// two event queues; the fonts are measured while the window is made. On a
// failure writes the error box's title, heading and text as one line on
// stderr ("kestovar: Error! Cursor Error: Failed to locate cursor!"), after
// a line for each font refused that names it and why ("kestovar: could not
// load fonts/times.ttf: a glyph of 4219x4219 pixels, larger than 124x124"),
// then shows the box and returns false.
bool app_init();

// Releases the lists of every subsystem, the timer queue, the timer, the
// fonts, the icon and the cursor, and stops the virtual file system.
void app_shutdown(App* a);

// The four set-up steps in turn: app_init, then the scene, the main menu and
// the physics world through the installed hooks. False at the first that
// fails; no later step runs. app_init says why on stderr and in its box; for
// the others one line on stderr names the file that could not be loaded
// ("kestovar: could not load images/cloud.png"), or the step when no file
// failed ("kestovar: could not set up the physics world").
bool app_setup();

// The whole program: start-up, loading screen, main loop, shutdown. Returns
// 0; a failed set-up step ends the process with exit code 1, as does a
// record that cannot be allocated. Every exit code 1 comes with a line on
// stderr that says why.
int app_run(int argc, char** argv);

// Starts the game library, the addons the core needs and the virtual file
// system: what app_run does before its set-up steps.
void app_libraries_start(const char* program_path);
