#include "core/input.h"

#include <cstring>

#include "core/main_loop.h"

unsigned char key_states[256];
MouseState mouse_state;

static bool key_in_range(int keycode)
{
    return keycode >= 0 && keycode < 256;
}

void keys_on_down(const ALLEGRO_EVENT* event)
{
    int k = event->keyboard.keycode;
    if (key_in_range(k))
        key_states[k] = KEY_HELD | KEY_PRESSED;
}

void keys_on_repeat(const ALLEGRO_EVENT* event)
{
    // Every first press is followed by a character event too; only the ones
    // flagged as repeats are auto-repeats of a held key.
    if (event->type == ALLEGRO_EVENT_KEY_CHAR && !event->keyboard.repeat)
        return;
    int k = event->keyboard.keycode;
    if (key_in_range(k))
        key_states[k] |= KEY_REPEATED;
}

void keys_on_up(const ALLEGRO_EVENT* event)
{
    int k = event->keyboard.keycode;
    if (key_in_range(k))
        key_states[k] &= (unsigned char)~KEY_HELD;
}

void keys_clear_edges()
{
    for (unsigned char& k : key_states)
        k &= 0xF9;
}

void keys_reset()
{
    std::memset(key_states, 0, sizeof key_states);
}

int keys_dispatch(InputHandler handler, App* app)
{
    return handler(key_states, app);
}

static bool mouse_button_in_range(unsigned b)
{
    return b >= 1 && b <= 16;
}

void mouse_on_button_down(const ALLEGRO_EVENT* event)
{
    unsigned b = event->mouse.button;
    if (mouse_button_in_range(b))
        mouse_state.buttons |= mouse_held_bit((int)b) | mouse_pressed_bit((int)b);
}

void mouse_on_button_up(const ALLEGRO_EVENT* event)
{
    unsigned b = event->mouse.button;
    if (mouse_button_in_range(b))
        mouse_state.buttons &= ~mouse_held_bit((int)b);
}

// After a display change: the position the game library still reports,
// which stands until the pointer moves.
static bool pointer_stale = false;
static int stale_x = 0;
static int stale_y = 0;

void mouse_on_axes(const ALLEGRO_EVENT* event)
{
    pointer_stale = false;
    mouse_state.dx = event->mouse.x - mouse_state.x;
    mouse_state.dy = event->mouse.y - mouse_state.y;
    mouse_state.dz = event->mouse.z - mouse_state.z;
    mouse_state.x = event->mouse.x;
    mouse_state.y = event->mouse.y;
    mouse_state.z = event->mouse.z;
}

void mouse_clear_edges()
{
    mouse_state.buttons &= 0x55555555u;
    mouse_state.dx = 0;
    mouse_state.dy = 0;
    mouse_state.dz = 0;
}

int mouse_dispatch(InputHandler handler, App* app)
{
    return handler(&mouse_state, app);
}

void mouse_to_logical(int window_x, int window_y, float* x, float* y)
{
    float sx, sy;
    view_scale_factors(&sx, &sy);
    // A window shrunk to nothing keeps the position as it is.
    *x = sx > 0 ? (float)window_x / sx : (float)window_x;
    *y = sy > 0 ? (float)window_y / sy : (float)window_y;
}

void mouse_pointer_resync()
{
    ALLEGRO_MOUSE_STATE state;
    al_get_mouse_state(&state);
    pointer_stale = true;
    stale_x = state.x;
    stale_y = state.y;
}

void mouse_pointer_state(ALLEGRO_MOUSE_STATE* state)
{
    al_get_mouse_state(state);
    if (!pointer_stale)
        return;
    if (state->x != stale_x || state->y != stale_y) {
        // It has moved since: the library's own position is current again.
        pointer_stale = false;
        return;
    }
    // Asked anew at every read, so a window that the window manager places
    // after the change is followed too.
    ALLEGRO_DISPLAY* display = al_get_current_display();
    int desktop_x, desktop_y, window_x, window_y;
    if (display == nullptr || !al_get_mouse_cursor_position(&desktop_x, &desktop_y))
        return;
    al_get_window_position(display, &window_x, &window_y);
    state->x = desktop_x - window_x;
    state->y = desktop_y - window_y;
}

void mouse_pointer_logical(float* x, float* y)
{
    ALLEGRO_MOUSE_STATE state;
    mouse_pointer_state(&state);
    mouse_to_logical(state.x, state.y, x, y);
}
