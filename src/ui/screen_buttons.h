// What the menu screens have in common: buttons described by a table (where
// each comes from, where it rests, where it leaves to), shown, freed and sent
// off the same way.
#pragma once

#include "ui/button.h"

// Every button of every screen uses this image from button_image_list.
constexpr const char* BUTTON_IMAGE_DEFAULT = "DEFAULT";

// One button of a screen. The screen keeps the button in *variable, null
// while it does not exist.
struct ScreenButton {
    Button** variable;
    const char* name;
    const char* caption;
    float x;             // start position
    float y;
    float slide_target;  // where its slide in ends
    int slide_mode;
    float leave_target;  // where the slide-out sends it
    int leave_mode;
};

// A visible button with the default image, the button font and the shared
// colours, appended to button_list; null when it could not be made.
Button* screen_button_create(const char* name, const char* caption, float x, float y, float slide_target,
                             int slide_mode);

// The first button of button_list with that name, or null.
Button* screen_button_find(const char* name);

// Creates the button when *b.variable is null (with that caption) and stores
// it there; an existing button is left alone, a failed creation leaves the
// variable null for the next try.
void screen_button_show(const ScreenButton& b, const char* caption);
// The same for each button of a screen's table, with its own caption.
void screen_buttons_show(const ScreenButton* buttons, int count);

// Destroys the buttons that exist, in table order, and nulls the variables.
void screen_buttons_free(const ScreenButton* buttons, int count);

// Finds each button by name in button_list and gives it its leave target and
// mode, so that it moves off from wherever it stands; a name that is not
// there is skipped.
void screen_buttons_slide_out(const ScreenButton* buttons, int count);

