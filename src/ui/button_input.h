// The buttons' part of each update: the mouse test of resting buttons, the
// click events, the hover animation and the slides with their arrivals.
#pragma once

#include "ui/button.h"

struct App;

// Walks button_list in order once per update. For every visible button: the
// mouse test when it rests (SLIDE_DONE); BUTTON_EVENT_CLICKED to the handler,
// once per click until the next drawing; the hover animation; the slide step,
// which sends BUTTON_EVENT_ARRIVED. The handler may destroy any buttons, the
// one it was called for included: no destroyed button is touched again and
// every button after it still in the list is visited once.
void buttons_update(ButtonHandler handler, App* app);

// Reads the pointer and sets BUTTON_MOUSE_TESTED, and, as the pointer and the
// shared press latch say, BUTTON_HOVERED, BUTTON_PRESSED and BUTTON_CLICKED.
// A press counts for a button only when it began on it (the point where the
// first test with the left button down saw the pointer). The pointer is
// taken on the logical screen (mouse_to_logical), where the cursor is drawn,
// so the press point is a logical position too.
void button_test_mouse(Button* button);

// Opaque tint and the hover style's movement while hovered; otherwise the
// base alpha and 1 px per update on each axis back towards home.
void button_animate_hover(Button* button);

// One step of 10 px along the slide; a slide that has reached its target
// snaps onto it, makes it the home on that axis, sends BUTTON_EVENT_ARRIVED
// and rests in SLIDE_DONE (unless the handler destroyed the button).
void button_animate_slide(Button* button, int slide_mode, float slide_target, ButtonHandler handler, App* app);

// The pointer as the mouse test reads it from its source: window pixels and
// the left button. The mouse test converts the position to the logical
// screen. The source is the game library's mouse (mouse_pointer_state).
struct ButtonPointer {
    int x;
    int y;
    bool left_down;
};
using ButtonPointerSource = ButtonPointer (*)();
