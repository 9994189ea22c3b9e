/*
 * Keeps the frame-rate counter flag and the options screen's three buttons, which one table lets
 * the shared screen-button helpers show, free and slide out. The two toggles act on the clicked
 * button and flip its caption by comparing it with the known caption strings. The display toggle
 * reads and sets the fullscreen-window flag of app_get's display.
 */
#include "ui/options_screen.h"

#include <allegro5/allegro.h>

#include "core/app.h"
#include "core/input.h"
#include "core/list.h"
#include "core/main_loop.h"
#include "ui/button.h"
#include "ui/screen_buttons.h"

static const char* const CAPTION_FULLSCREEN = "FULLSCREEN";
static const char* const CAPTION_WINDOWED = "WINDOWED";
static const char* const CAPTION_FPS_ON = "FPS COUNTER: ON";
static const char* const CAPTION_FPS_OFF = "FPS COUNTER: OFF";

// This flag outlives the screen's buttons, so a re-created FPS button shows the current state.
static bool fps_counter_on = true;

static Button* fullscreen_button = nullptr;
static Button* fps_button = nullptr;
static Button* options_back_button = nullptr;

// In creation order; the first two take their captions from the state.
static const ScreenButton OPTIONS_BUTTONS[] = {
    {&fullscreen_button, "FULLSCREEN", CAPTION_FULLSCREEN, -280, 150, 263, SLIDE_RIGHT, 805, SLIDE_RIGHT},
    {&fps_button, "FPS", CAPTION_FPS_ON, -280, 250, 263, SLIDE_RIGHT, 805, SLIDE_RIGHT},
    {&options_back_button, "BACK", "BACK", -280, 500, 50, SLIDE_RIGHT, -600, SLIDE_LEFT},
};
// Must match OPTIONS_BUTTONS, because options_screen_show indexes entries 0 to 2 itself.
static constexpr int OPTIONS_BUTTON_COUNT = 3;

bool fps_counter_enabled()
{
    return fps_counter_on;
}

void fps_counter_set(bool on)
{
    fps_counter_on = on;
}

static bool display_in_fullscreen_window()
{
    App* a = app_get();
    // False when there is no app or display, so the caption then offers FULLSCREEN.
    return a != nullptr && a->display != nullptr && (al_get_display_flags(a->display) & ALLEGRO_FULLSCREEN_WINDOW);
}

void options_screen_show()
{
    screen_button_show(OPTIONS_BUTTONS[0], display_in_fullscreen_window() ? CAPTION_WINDOWED : CAPTION_FULLSCREEN);
    screen_button_show(OPTIONS_BUTTONS[1], fps_counter_on ? CAPTION_FPS_ON : CAPTION_FPS_OFF);
    screen_button_show(OPTIONS_BUTTONS[2], OPTIONS_BUTTONS[2].caption);
}

void options_screen_free()
{
    screen_buttons_free(OPTIONS_BUTTONS, OPTIONS_BUTTON_COUNT);
}

void options_screen_slide_out()
{
    screen_buttons_slide_out(OPTIONS_BUTTONS, OPTIONS_BUTTON_COUNT);
}

static bool caption_is(const Button* button, const char* caption)
{
    return names_equal(button->caption, caption);
}

void options_fullscreen_toggle(Button* button)
{
    App* a = app_get();
    if (a != nullptr && a->display != nullptr) {
        if (display_in_fullscreen_window()) {
            al_set_display_flag(a->display, ALLEGRO_FULLSCREEN_WINDOW, false);
            // Only leaving resizes, back to LOGICAL_WIDTH by LOGICAL_HEIGHT; entering just sets
            // the flag.
            al_resize_display(a->display, LOGICAL_WIDTH, LOGICAL_HEIGHT);
        } else {
            al_set_display_flag(a->display, ALLEGRO_FULLSCREEN_WINDOW, true);
        }
        // The window moves under the pointer, which need not move with it.
        mouse_pointer_resync();
    }
    // The caption is swapped from its current text, not from the display state, and this happens
    // even when there is no app or display.
    button->caption = caption_is(button, CAPTION_FULLSCREEN) ? CAPTION_WINDOWED : CAPTION_FULLSCREEN;
}

void options_fps_toggle(Button* button)
{
    fps_counter_set(!fps_counter_enabled());
    button->caption = caption_is(button, CAPTION_FPS_ON) ? CAPTION_FPS_OFF : CAPTION_FPS_ON;
}
