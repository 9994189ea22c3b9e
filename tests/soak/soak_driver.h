// Drives the game's own update path from made-up input, the way the main
// loop drives it from the game library's events: ALLEGRO_EVENT records go
// through app_handle_input_event, each tick is one app_update, and
// app_redraw draws into the real window. Shared by the soak program and the
// input fuzz target.
//
// The pointer: the buttons' mouse test reads the driver's pointer (position
// and left button) through its replaceable source; the brick-wall click reads
// the system pointer, which soak_pointer_move can warp to the same place.
#pragma once

struct App;

enum SoakScreen : int {
    SOAK_MAIN_MENU = 0,
    SOAK_PLAY,
    SOAK_PAUSE,
    SOAK_GAME_OVER,
    SOAK_OPTIONS,
    SOAK_HOW_TO_PLAY,
    SOAK_HIGH_SCORE,
    SOAK_SCREEN_COUNT,
};

const char* soak_screen_name(SoakScreen screen);

// The screen the next update's screen logic runs, from the App flags and the
// lives left (the same order of precedence).
SoakScreen soak_screen_current();

// Everything start-up makes, without the loading screen: the App with its
// window (the update timer stopped), the scene, the physics world, the
// button image and the main menu; the buttons read the driver's pointer.
// The working directory is left alone: call it from the directory where the
// score files may be written. False when something could not be made.
bool soak_world_start();

// Builds one event of the game library's kind and hands it to
// app_handle_input_event.
void soak_key_event(int type, int keycode, bool repeat);
void soak_mouse_button_event(int type, int button);
// Moves the driver's pointer (an axes event; z is the wheel). With
// warp_system_pointer the system pointer is put there too, and the call
// waits until the game library reports it there; false when it never did.
bool soak_pointer_move(int x, int y, int z, bool warp_system_pointer);
void soak_pointer_get(int* x, int* y);

// One tick: the window's own events (a resize after the fullscreen toggle)
// go through app_handle_input_event as in the main loop, the system
// pointer's and keyboard's are dropped (the driver's events stand for them),
// then app_update. False when App.quit stopped the update.
bool soak_tick();

// One redraw into the back buffer, as the main loop makes it.
void soak_redraw(float dt);

// After a quit: no game, no screen but the main menu sliding in, nothing
// pending, App.quit clear, the spawner, the figure, the clock and the
// scenery as at program start. The main loop would have ended instead.
void soak_restart();

// soak_restart, and the key, mouse and press-latch state as at start-up, an
// empty render queue, the 800x600 window; the pointer off the window with
// the left button up.
void soak_input_reset();

// Checks the live lists between updates: at most 16 buttons (five of the
// menu and a screen's three), no button name twice, at most 64 entities.
// Null when they hold; otherwise what is wrong, in a static buffer.
const char* soak_lists_check();

int soak_render_queue_length();
