/*
 * Shows the pause screen's three buttons through the shared screen-button helpers and queues the
 * score, time and lives row at x 280. Its free and slide-out act on the same table.
 */
#include "ui/pause_screen.h"

#include "play/hud.h"
#include "ui/button.h"
#include "ui/screen_buttons.h"

static Button* pause_menu_button = nullptr;
static Button* pause_exit_button = nullptr;
static Button* pause_resume_button = nullptr;

// In creation order.
static const ScreenButton PAUSE_BUTTONS[] = {
    {&pause_menu_button, "QUITTOMENU", "QUIT TO MENU", -280, 150, 263, SLIDE_RIGHT, 805, SLIDE_RIGHT},
    {&pause_exit_button, "EXITGAME", "EXIT GAME", -280, 250, 263, SLIDE_RIGHT, 805, SLIDE_RIGHT},
    {&pause_resume_button, "RESUME", "RESUME", -280, 500, 50, SLIDE_RIGHT, -600, SLIDE_LEFT},
};
// Passed as the count to every helper, so it must equal the number of PAUSE_BUTTONS entries.
static constexpr int PAUSE_BUTTON_COUNT = 3;

static constexpr float PAUSE_TEXT_X = 280;
static constexpr float PAUSE_SCORE_Y = 325;
static constexpr float PAUSE_TIME_Y = 375;
static constexpr float PAUSE_LIVES_Y = 425;

// The three rows sit 50 px apart from y 325, below "EXIT GAME" at 250 and above "RESUME" at 500.
// They are queued on every call.
void pause_screen_show(int lives)
{
    screen_buttons_show(PAUSE_BUTTONS, PAUSE_BUTTON_COUNT);
    hud_queue_texts(PAUSE_TEXT_X, PAUSE_SCORE_Y, PAUSE_TEXT_X, PAUSE_TIME_Y);
    hud_queue_lives_row(lives, PAUSE_TEXT_X, PAUSE_LIVES_Y, +1);
}

void pause_screen_free()
{
    screen_buttons_free(PAUSE_BUTTONS, PAUSE_BUTTON_COUNT);
}

void pause_screen_slide_out()
{
    screen_buttons_slide_out(PAUSE_BUTTONS, PAUSE_BUTTON_COUNT);
}
