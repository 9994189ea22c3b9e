#include "core/input.h"

#include <cstring>

#include "core/main_loop.h"

// Last: Xlib's macros (Bool, True, None...) are not to reach the headers above.
#include <allegro5/allegro_x.h>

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

// After a display change or a move of the window: the position the game
// library still reports, which stands until the pointer moves.
static bool pointer_stale = false;
static int stale_x = 0;
static int stale_y = 0;
// Until the pointer moves: where the X server last said the pointer is on the
// game's window (once it has answered), and when that answer last changed.
static bool answer_known = false;
static int answer_x = 0;
static int answer_y = 0;
static double still_since = 0;
// The game library's own copy of the window's place when last looked at, and
// the display it is of: it costs nothing to read and follows a window
// manager's move made without a resize.
static ALLEGRO_DISPLAY* placed_display = nullptr;
static int placed_x = 0;
static int placed_y = 0;
// Updates counted by mouse_clear_edges, and the one in which the X server
// was last asked (the one before the display change's: none since).
static unsigned update_count = 0;
static unsigned asked_in_update = 0;

// A connection of the input module's own to the X server: the game library
// does not share its own. Opened at the first question and kept until the
// process ends; null if it could not be opened, which is not tried again. A
// lost X server or a refused request ends the game through the handlers
// display_loss_handler_install sets for the whole process, this connection's
// too.
static Display* pointer_x_display = nullptr;
static bool pointer_x_opened = false;

static Display* pointer_x_connection()
{
    if (!pointer_x_opened) {
        pointer_x_opened = true;
        pointer_x_display = XOpenDisplay(nullptr);
    }
    return pointer_x_display;
}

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
    ++update_count;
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

// The library's position in state stands until the pointer moves; where the
// pointer is on the window is the X server's to say.
static void pointer_stale_from(const ALLEGRO_MOUSE_STATE& state)
{
    pointer_stale = true;
    stale_x = state.x;
    stale_y = state.y;
    answer_known = false;
}

void mouse_pointer_resync()
{
    ALLEGRO_MOUSE_STATE state;
    al_get_mouse_state(&state);
    pointer_stale_from(state);
    asked_in_update = update_count - 1;
}

bool mouse_install()
{
    if (!al_install_mouse())
        return false;
    mouse_pointer_resync();
    return true;
}

// Asks the X server where the pointer is on the game's window, at most once
// an update, until its answer has stayed the same for POINTER_SETTLE_SECONDS
// and the window has kept its place.
static void pointer_window_follow(ALLEGRO_DISPLAY* display)
{
    const double now = al_get_time();
    const bool settled = answer_known && now - still_since >= POINTER_SETTLE_SECONDS;
    if (settled || asked_in_update == update_count)
        return;
    asked_in_update = update_count;
    Display* x_display = pointer_x_connection();
    if (x_display == nullptr)
        return;
    Window root, child;
    int root_x, root_y, x, y;
    unsigned int buttons;
    // False when the pointer is on another screen: nothing to go by.
    if (!XQueryPointer(x_display, al_get_x_window_id(display), &root, &child, &root_x, &root_y, &x, &y, &buttons))
        return;
    if (!answer_known || x != answer_x || y != answer_y)
        still_since = now;
    answer_known = true;
    answer_x = x;
    answer_y = y;
}

void mouse_pointer_state(ALLEGRO_MOUSE_STATE* state)
{
    al_get_mouse_state(state);
    // It has moved since: the library's own position is current again.
    if (pointer_stale && (state->x != stale_x || state->y != stale_y))
        pointer_stale = false;
    ALLEGRO_DISPLAY* display = al_get_current_display();
    if (display == nullptr)
        return;
    // A move of the window, with or without a display change, leaves a
    // pointer that stays put elsewhere on it, and starts the settling again.
    // The first look at a display only takes its place.
    int at_x, at_y;
    al_get_window_position(display, &at_x, &at_y);
    if (display == placed_display && (at_x != placed_x || at_y != placed_y)) {
        if (!pointer_stale)
            pointer_stale_from(*state);
        still_since = al_get_time();
    }
    placed_display = display;
    placed_x = at_x;
    placed_y = at_y;
    if (!pointer_stale)
        return;
    pointer_window_follow(display);
    if (!answer_known)
        return;
    state->x = answer_x;
    state->y = answer_y;
}

void mouse_pointer_logical(float* x, float* y)
{
    ALLEGRO_MOUSE_STATE state;
    mouse_pointer_state(&state);
    mouse_to_logical(state.x, state.y, x, y);
}
