/*
 * Keeps the game-over screen's one button in a table for the shared screen-button helpers, and
 * queues the score and time texts at x 280 beside it.
 */
#include "ui/game_over_screen.h"

#include "play/hud.h"
#include "ui/button.h"
#include "ui/screen_buttons.h"

static Button* game_over_button = nullptr;

static const ScreenButton GAME_OVER_BUTTONS[] = {
    {&game_over_button, "QUITTOMENUGO", "QUIT TO MENU", -280, 500, 50, SLIDE_RIGHT, 805, SLIDE_RIGHT},
};
// Passed as the count to every helper, so it must equal the number of GAME_OVER_BUTTONS entries.
static constexpr int GAME_OVER_BUTTON_COUNT = 1;

static constexpr float GAME_OVER_TEXT_X = 280;
static constexpr float GAME_OVER_SCORE_Y = 250;
static constexpr float GAME_OVER_TIME_Y = 300;

void game_over_screen_show()
{
    screen_buttons_show(GAME_OVER_BUTTONS, GAME_OVER_BUTTON_COUNT);
    hud_queue_texts(GAME_OVER_TEXT_X, GAME_OVER_SCORE_Y, GAME_OVER_TEXT_X, GAME_OVER_TIME_Y);
}

void game_over_screen_free()
{
    screen_buttons_free(GAME_OVER_BUTTONS, GAME_OVER_BUTTON_COUNT);
}

void game_over_screen_slide_out()
{
    screen_buttons_slide_out(GAME_OVER_BUTTONS, GAME_OVER_BUTTON_COUNT);
}
