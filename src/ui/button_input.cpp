#include "ui/button_input.h"

#include <cmath>

#include "core/input.h"

// The press latch, shared by all buttons: where the pointer was when the
// first test with the left button down saw it, kept until the next press.
static bool mouse_press_latched = false;
static int mouse_press_x = 0;
static int mouse_press_y = 0;

static ButtonPointer button_pointer_from_mouse()
{
    ALLEGRO_MOUSE_STATE state;
    mouse_pointer_state(&state);
    return ButtonPointer{state.x, state.y, al_mouse_button_down(&state, 1)};
}

static ButtonPointerSource pointer_source = button_pointer_from_mouse;

// The game itself never changes the source nor asks for the latch; both are
// declared in tests/support/test_only_hooks.h.
ButtonPointerSource button_pointer_source_set(ButtonPointerSource source)
{
    ButtonPointerSource before = pointer_source;
    pointer_source = source != nullptr ? source : button_pointer_from_mouse;
    return before;
}

bool button_press_latched(int* x, int* y)
{
    if (x != nullptr)
        *x = mouse_press_x;
    if (y != nullptr)
        *y = mouse_press_y;
    return mouse_press_latched;
}

static bool has(const Button* button, int bit)
{
    return (button->flags & bit) != 0;
}

void button_test_mouse(Button* button)
{
    ButtonPointer p = pointer_source();
    button_set_flags(button, BUTTON_MOUSE_TESTED);

    // The pointer on the logical screen, where the cursor is drawn, to the
    // whole logical pixel it lies in.
    float lx, ly;
    mouse_to_logical(p.x, p.y, &lx, &ly);
    int px = (int)std::floor(lx);
    int py = (int)std::floor(ly);

    if (p.left_down && !mouse_press_latched) {
        mouse_press_x = px;
        mouse_press_y = py;
        mouse_press_latched = true;
    }
    if (!p.left_down)
        mouse_press_latched = false;

    bool on_button = button_contains_xy(px, py, button);
    if (button_contains_xy(mouse_press_x, mouse_press_y, button)) {
        if (on_button)
            button_set_flags(button, BUTTON_HOVERED);
        if (p.left_down && has(button, BUTTON_HOVERED))
            button_set_flags(button, BUTTON_PRESSED);
        if (!p.left_down && has(button, BUTTON_PRESSED))
            button_set_flags(button, BUTTON_CLICKED);
    } else if (on_button) {
        // A press that began elsewhere only hovers it.
        button_set_flags(button, BUTTON_HOVERED);
    }
}

// One pixel towards home on one axis.
static void settle(float* value, float home)
{
    if (*value > home)
        *value -= 1;
    if (*value < home)
        *value += 1;
}

// One pixel of a swing between home - HOVER_REACH and home + HOVER_REACH.
static void swing(float* value, float home, int* phase, int rising, int falling)
{
    if (*phase == rising)
        *value += 1;
    else if (*phase == falling)
        *value -= 1;
    if (*value >= home + HOVER_REACH)
        *phase = falling;
    if (*value <= home - HOVER_REACH || *phase == HOVER_PHASE_REST)
        *phase = rising;
}

void button_animate_hover(Button* button)
{
    unsigned char r, g, b, a;
    al_unmap_rgba(button->tint, &r, &g, &b, &a);

    if (!has(button, BUTTON_HOVERED)) {
        button->tint = al_map_rgba(r, g, b, (unsigned char)button->base_alpha);
        button->hover_phase = HOVER_PHASE_REST;
        settle(&button->x, button->home_x);
        settle(&button->y, button->home_y);
        return;
    }

    button->tint = al_map_rgba(r, g, b, 255);
    switch (button_get_hover_style()) {
    case HOVER_NUDGE_RIGHT:
        if (button->x < button->home_x + HOVER_REACH)
            button->x += 1;
        break;
    case HOVER_NUDGE_LEFT:
        if (button->x > button->home_x - HOVER_REACH)
            button->x -= 1;
        break;
    case HOVER_BOB:
        swing(&button->y, button->home_y, &button->hover_phase, HOVER_PHASE_DOWN, HOVER_PHASE_UP);
        break;
    case HOVER_SWAY:
        swing(&button->x, button->home_x, &button->hover_phase, HOVER_PHASE_RIGHT, HOVER_PHASE_LEFT);
        break;
    default:
        break;
    }
}

// The slide has reached its target on one axis: snap onto it, make it home,
// tell the handler, then rest unless the handler destroyed the button.
static void slide_arrive(Button* button, float* value, float* home, float target, ButtonHandler handler, App* app)
{
    *value = target;
    *home = target;
    ButtonWatch watch;
    button_watch_begin(&watch, button);
    if (handler != nullptr)
        handler(button, app, BUTTON_EVENT_ARRIVED);
    bool alive = watch.current != nullptr;
    button_watch_end(&watch);
    if (alive)
        button->slide_mode = SLIDE_DONE;
}

// One step on one axis, towards larger values (direction 1) or smaller ones
// (direction -1); short of the target it moves, otherwise it arrives.
static void slide_axis(Button* button, float* value, float* home, float direction, float target,
                       ButtonHandler handler, App* app)
{
    bool short_of_target = direction > 0 ? *value < target : *value > target;
    if (short_of_target)
        *value += direction * SLIDE_STEP;
    else
        slide_arrive(button, value, home, target, handler, app);
}

void button_animate_slide(Button* button, int slide_mode, float slide_target, ButtonHandler handler, App* app)
{
    switch (slide_mode) {
    case SLIDE_RIGHT:
        slide_axis(button, &button->x, &button->home_x, 1, slide_target, handler, app);
        break;
    case SLIDE_LEFT:
        slide_axis(button, &button->x, &button->home_x, -1, slide_target, handler, app);
        break;
    case SLIDE_UP:
        slide_axis(button, &button->y, &button->home_y, -1, slide_target, handler, app);
        break;
    case SLIDE_DOWN:
        slide_axis(button, &button->y, &button->home_y, 1, slide_target, handler, app);
        break;
    default:
        break;
    }
}

// The sub-steps of one visible button; they stop as soon as a handler has
// destroyed it.
static void button_update(Button* button, const ButtonWatch* watch, ButtonHandler handler, App* app)
{
    if (button->slide_mode == SLIDE_DONE)
        button_test_mouse(button);

    if (has(button, BUTTON_HOVERED) && has(button, BUTTON_CLICKED) && !has(button, BUTTON_CLICK_SENT)) {
        // Remembered until the next drawing clears the click.
        button_set_flags(button, BUTTON_CLICK_SENT);
        if (handler != nullptr)
            handler(button, app, BUTTON_EVENT_CLICKED);
        if (watch->current == nullptr)
            return;
    }

    button_animate_hover(button);
    button_animate_slide(button, button->slide_mode, button->slide_target, handler, app);
}

void buttons_update(ButtonHandler handler, App* app)
{
    // Handlers may destroy any buttons while this walk runs, so the walk
    // keeps a watch on the button it visits instead of holding its
    // successor: button_destroy moves the watch on.
    Button* button = button_list;
    while (button != nullptr) {
        ButtonWatch watch;
        button_watch_begin(&watch, button);
        if (has(button, BUTTON_VISIBLE))
            button_update(button, &watch, handler, app);
        Button* next;
        if (watch.current != nullptr)
            next = button->next == button_list ? nullptr : button->next;
        else
            next = watch.next;
        button_watch_end(&watch);
        button = next;
    }
}
