// The options screen (the fullscreen-window toggle, the frame-rate counter
// toggle and the way back) and the frame-rate counter flag.
#pragma once

struct Button;

// Whether the main loop draws the frame-rate text; on at every start.
bool fps_counter_enabled();
void fps_counter_set(bool on);

// Once per update while the screen is current: creates each of its three
// buttons that does not exist yet, from x -280. "FULLSCREEN" is captioned
// with the mode a click switches to ("WINDOWED" in a fullscreen window, else
// "FULLSCREEN"); "FPS" with the counter's state ("FPS COUNTER: ON"/"OFF").
void options_screen_show();

// Destroys the three buttons that exist; the next visit makes them anew.
void options_screen_free();

// Sends "FULLSCREEN" and "FPS" right to x 805 and "BACK" left to x -600 from
// where they stand; a button that is not there is skipped.
void options_screen_slide_out();

// A click on "FULLSCREEN": switches the display between a fullscreen window
// and an 800x600 window and swaps the caption between "FULLSCREEN" and
// "WINDOWED", whatever the display made of it.
void options_fullscreen_toggle(Button* button);

// A click on "FPS": turns the counter over and captions the button with the
// new state.
void options_fps_toggle(Button* button);
