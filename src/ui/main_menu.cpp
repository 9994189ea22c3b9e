/*
 * Describes the five main-menu buttons in one table and drives them by name through
 * screen_button_find: creation at start-up, a slide off to the right, hiding, and a slide back in
 * from the left. Each function walks the table top to bottom, so the buttons are made, moved and
 * shown in the same order. A slide is started by setting x, slide_target and slide_mode directly,
 * and the per-update button code then moves the button.
 */
#include "ui/main_menu.h"

#include "ui/button.h"
#include "ui/screen_buttons.h"

static const char* const BUTTON_IMAGE_FILE = "button_n.png";

static constexpr float MENU_REST_X = 263;

struct MenuButton {
    const char* name;
    const char* caption;
    float start_x;  // where it is made, and where each slide-in starts
    float y;
    float leave_x;  // the staircase the slide-out jumps to
    float leave_target;
};

// Top to bottom, the order of creation.
static const MenuButton MENU_BUTTONS[] = {
    {"STARTBUTTON", "NEW GAME", -280, 125, 263, 805},
    {"HOWTOPLAYBUTTON", "HOW TO PLAY", -290, 200, 273, 815},
    {"OPTIONSBUTTON", "OPTIONS", -300, 275, 283, 825},
    {"HIGHSCOREBUTTON", "HIGH SCORE", -310, 350, 293, 835},
    {"EXITBUTTON", "Exit", -320, 425, 303, 845},
};

bool button_images_load_default()
{
    const char* const names[] = {BUTTON_IMAGE_DEFAULT};
    const char* const files[] = {BUTTON_IMAGE_FILE};
    return button_images_load(names, files, 1) != nullptr;
}

bool main_menu_buttons_create()
{
    for (const MenuButton& m : MENU_BUTTONS) {
        // Stops at the first failure; the buttons made before it are not destroyed here.
        if (screen_button_create(m.name, m.caption, m.start_x, m.y, MENU_REST_X, SLIDE_RIGHT) == nullptr)
            return false;
    }
    return true;
}

bool main_menu_create()
{
    if (!button_images_load_default())
        return false;
    if (!main_menu_buttons_create())
        return false;
    button_set_hover_style(HOVER_NUDGE_RIGHT);
    return true;
}

// Starts the menu button's slide to the right from x `from` to `target`;
// null when the button is not there.
static Button* menu_button_slide(const MenuButton& m, float from, float target)
{
    Button* button = screen_button_find(m.name);
    if (button == nullptr)
        return nullptr;
    // Setting x first makes every slide start from a fixed place, whatever x the button had.
    // STARTBUTTON, for example, always leaves from 263 towards 805.
    button->x = from;
    button->slide_target = target;
    button->slide_mode = SLIDE_RIGHT;
    return button;
}

// Every entry has leave_target - leave_x = 542, so all five buttons finish their slide-out in the
// same update.
void main_menu_slide_out()
{
    for (const MenuButton& m : MENU_BUTTONS)
        menu_button_slide(m, m.leave_x, m.leave_target);
}

void main_menu_hide()
{
    for (const MenuButton& m : MENU_BUTTONS) {
        Button* button = screen_button_find(m.name);
        if (button != nullptr)
            button_clear_flags(button, BUTTON_VISIBLE);
    }
}

void main_menu_slide_in()
{
    for (const MenuButton& m : MENU_BUTTONS) {
        Button* button = menu_button_slide(m, m.start_x, MENU_REST_X);
        if (button != nullptr)
            button_set_flags(button, BUTTON_VISIBLE);
    }
}
