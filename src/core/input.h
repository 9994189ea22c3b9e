// Key and mouse state, built up from events between two updates.
#pragma once

#include <allegro5/allegro.h>
#include <cstdint>

struct App;

constexpr unsigned char KEY_HELD = 1;
constexpr unsigned char KEY_PRESSED = 2;
constexpr unsigned char KEY_REPEATED = 4;

// x, y and their changes are in window pixels, as the movement events give
// them; the position on the logical screen is mouse_pointer_logical's.
struct MouseState {
    uint32_t buttons; // two bits per button b: held at 2(b-1), pressed at 2(b-1)+1
    int x;
    int y;
    int z;
    int dx;
    int dy;
    int dz;
};

extern unsigned char key_states[256];
extern MouseState mouse_state;

// A per-update input handler: a read-only state block (key_states or
// &mouse_state) and the App record.
using InputHandler = int (*)(const void* state, App* app);

void keys_on_down(const ALLEGRO_EVENT* event);
// An auto-repeat of a held key: Allegro 5 reports it as a character event
// with its repeat flag set; other character events are not repeats.
void keys_on_repeat(const ALLEGRO_EVENT* event);
void keys_on_up(const ALLEGRO_EVENT* event);
void keys_clear_edges();
void keys_reset();
int keys_dispatch(InputHandler handler, App* app);

void mouse_on_button_down(const ALLEGRO_EVENT* event);
void mouse_on_button_up(const ALLEGRO_EVENT* event);
void mouse_on_axes(const ALLEGRO_EVENT* event);
// Also ends the update as far as the pointer goes: what the window system
// said of it (mouse_pointer_state) holds until the next update.
void mouse_clear_edges();
int mouse_dispatch(InputHandler handler, App* app);

// The game library reports the pointer in window pixels; the game uses it on
// the logical screen, divided on each axis by the view's scale
// (view_scale_factors), so that the drawn cursor, the buttons and the
// brick-wall click all meet the system's pointer in a window of any size.
// The scale is read when the pointer is, so a resize takes effect at once.
void mouse_to_logical(int window_x, int window_y, float* x, float* y);
// The game library's pointer now, on the logical screen: where the tip of
// the drawn cursor is.
void mouse_pointer_logical(float* x, float* y);

// The game library's mouse now (al_get_mouse_state), its position in window
// pixels. The library keeps the position of the last movement event; a
// display change (a resize, a switch to or from the fullscreen window) can
// put the window elsewhere under a pointer that stays put, and no movement
// event follows. From mouse_pointer_resync until the pointer next moves, the
// position is where the X server says the pointer is on the game's window:
// one round trip, in window pixels, whatever the library's own copy of the
// window's place (which misses a window manager's move made with a resize).
// A move of the window without a display change (a window manager's move,
// which the library's own copy of its place shows, read at every call for
// nothing) does the same. The X server is asked at most once an update, and
// no more once its answer has stayed the same for POINTER_SETTLE_SECONDS; a
// changed answer, or a move of the window (a window manager placing it
// late), starts that wait again.
void mouse_pointer_state(ALLEGRO_MOUSE_STATE* state);
// Called on every display change, and by mouse_install.
void mouse_pointer_resync();

// al_install_mouse; then, as the library took the pointer's position when
// the window was entered and drops every move made before its mouse was
// installed (the player's move while the fonts are measured, say), the
// pointer is taken from the X server as after a display change. False when
// the mouse could not be installed.
bool mouse_install();

// How long the X server's answer for the pointer on the window stays the same
// after a display change before it is no longer asked: time for a window
// manager to place the window, which it does within a few frames.
constexpr double POINTER_SETTLE_SECONDS = 0.5;

// Bit helpers for button b (1 primary, 2 secondary, 3 middle).
inline uint32_t mouse_held_bit(int b) { return 1u << (2 * (b - 1)); }
inline uint32_t mouse_pressed_bit(int b) { return 2u << (2 * (b - 1)); }
