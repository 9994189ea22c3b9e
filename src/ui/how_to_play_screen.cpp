/*
 * Keeps the how-to-play screen's one "BACK" button in a table for the shared screen-button
 * helpers.
 */
#include "ui/how_to_play_screen.h"

#include "ui/button.h"
#include "ui/screen_buttons.h"

static Button* how_to_play_back_button = nullptr;

// It leaves by sliding left back to -280, the x it was made at.
static const ScreenButton HOW_TO_PLAY_BUTTONS[] = {
    {&how_to_play_back_button, "BACK", "BACK", -280, 500, 50, SLIDE_RIGHT, -280, SLIDE_LEFT},
};
static constexpr int HOW_TO_PLAY_BUTTON_COUNT = 1;

void how_to_play_screen_show()
{
    screen_buttons_show(HOW_TO_PLAY_BUTTONS, HOW_TO_PLAY_BUTTON_COUNT);
}

void how_to_play_screen_free()
{
    screen_buttons_free(HOW_TO_PLAY_BUTTONS, HOW_TO_PLAY_BUTTON_COUNT);
}

void how_to_play_screen_slide_out()
{
    screen_buttons_slide_out(HOW_TO_PLAY_BUTTONS, HOW_TO_PLAY_BUTTON_COUNT);
}
