// The main loop and the scaling of the 800x600 logical screen to the window.
#pragma once

#include <allegro5/allegro.h>

constexpr int LOGICAL_WIDTH = 800;
constexpr int LOGICAL_HEIGHT = 600;

// However far the updates fall behind the timer, the loop draws a frame at
// least this often (in seconds), and at least once in as many updates as
// there are ticks in this time.
constexpr double LONGEST_WITHOUT_FRAME = 0.25;

// Runs updates at the timer's ticks and redraws in between until App.quit is
// set; returns true.
bool app_main_loop();

// Handles one event taken from the input queue (key, mouse, resize, close).
void app_handle_input_event(const ALLEGRO_EVENT* event);

// One update, as the loop runs it at a tick: buttons, the keyboard and mouse
// handlers, the clearing of the input edges, then (unless a handler asked to
// quit) the screen logic. Returns false when App.quit stopped it before the
// screen logic.
bool app_update();

// Clears the back buffer, draws the queued frame, the frame-rate text when it
// is on, and flips the display. `dt` is the time between the last two ticks,
// as the loop passes it; the frame-rate text does not use it (ticks worked
// off back to back are microseconds apart) but counts the frames drawn.
void app_redraw(float dt);

// The frame-rate text shows the frames drawn per second over the last
// FRAME_RATE_WINDOW_SECONDS: the frames drawn since the newest one that is at
// least that old, over the time since it. After a stall the frames missed
// count against the rate until the stall is a window behind. Until the frames
// drawn span FRAME_RATE_FIRST_SECONDS (the first frames of the loop), it
// shows the rate of the timer, the rate the game runs at when it keeps up.
constexpr double FRAME_RATE_WINDOW_SECONDS = 1.0;
constexpr double FRAME_RATE_FIRST_SECONDS = FRAME_RATE_WINDOW_SECONDS / 4;
// While the loop works off ticks that piled up (after the loading screen or a
// stall) it draws a frame every few updates without waiting for the timer, so
// for a moment frames can really come faster than the display shows them;
// the text never shows more than this.
constexpr double FRAME_RATE_MOST = 240;

// Makes the current transform a scaling from a width x height logical area to
// the current display's size (one factor per axis).
void view_scale_to(int width, int height);
void view_scale_identity();

// The factors of the view's scaling of the logical screen onto the current
// display, one per axis (1 and 1 in an 800x600 window). They follow the
// display's acknowledged size, as every view_scale_to does.
void view_scale_factors(float* sx, float* sy);
