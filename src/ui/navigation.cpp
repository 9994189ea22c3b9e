/*
 * Turns keyboard, mouse and button events into the App's screen flags and two shared fields. A
 * menu click slides the menu off and stores pending_screen. BACK, M, RESUME, or P while paused,
 * slides a screen off and sets return_pending. on_arrival consumes both fields at the first
 * BUTTON_EVENT_ARRIVED, so one button's arrival switches screens. Leaving a game skips the wait
 * and goes through game_leave.
 */
#include "ui/navigation.h"

#include <allegro5/allegro.h>

#include "core/app.h"
#include "core/entity.h"
#include "core/input.h"
#include "core/list.h"
#include "play/player.h"
#include "play/screen_logic.h"
#include "scores/high_score_screen.h"
#include "scores/score_files.h"
#include "ui/button.h"
#include "ui/game_over_screen.h"
#include "ui/how_to_play_screen.h"
#include "ui/main_menu.h"
#include "ui/options_screen.h"
#include "ui/pause_screen.h"

PendingScreen pending_screen = PENDING_NONE;
bool return_pending = false;

void navigation_reset()
{
    pending_screen = PENDING_NONE;
    return_pending = false;
}

static bool key_pressed(const unsigned char* keys, int keycode)
{
    return (keys[keycode] & KEY_PRESSED) != 0;
}

static bool key_held(const unsigned char* keys, int keycode)
{
    return (keys[keycode] & KEY_HELD) != 0;
}

// The figure acts on its flags when it next runs; without a figure there is
// nothing to steer.
static void player_flag(int flag)
{
    Entity* player = entity_find("STICKMAN");
    if (player != nullptr)
        entity_set_flags(player, flag);
}

// Leaving a game: whatever of it is on screen goes, the menu comes back.
static void game_leave(App* app)
{
    main_menu_slide_in();
    game_reset();
    pause_screen_free();
    game_over_screen_free();
    app->playing = false;
    app->quit = false;
    app->in_options = false;
    app->in_how_to_play = false;
    app->paused = false;
    // A pause that was sliding off is gone with its buttons; no return is
    // left to wait for.
    return_pending = false;
}

// The checks are separate rather than else-ifs, so each flag that is set is acted on. A paused or
// playing game is left at once through game_leave.
void leave_sub_screen(App* app)
{
    if (app->in_options) {
        options_screen_slide_out();
        return_pending = true;
    }
    if (app->in_how_to_play) {
        how_to_play_screen_slide_out();
        return_pending = true;
    }
    if (app->in_high_score) {
        high_score_screen_slide_out();
        return_pending = true;
    }
    if (app->paused || app->playing)
        game_leave(app);
}

static void pause_toggle(App* app)
{
    // Resuming waits like a return. Pausing never clears playing, so on_arrival only frees the
    // pause buttons and clears paused.
    if (app->paused) {
        pause_screen_slide_out();
        return_pending = true;
    } else {
        app->paused = true;
        // Paused from the game-over screen: its button would stand under
        // "RESUME" and catch its clicks. It comes back, sliding in, when the
        // game-over screen shows again after the resume.
        game_over_screen_free();
    }
}

int on_keyboard_input(const void* state, App* app)
{
    const unsigned char* keys = static_cast<const unsigned char*>(state);
    if (key_pressed(keys, ALLEGRO_KEY_W) || key_pressed(keys, ALLEGRO_KEY_UP))
        player_flag(PLAYER_JUMP);
    if (key_pressed(keys, ALLEGRO_KEY_S) || key_pressed(keys, ALLEGRO_KEY_DOWN))
        player_flag(PLAYER_SLIDE);
    if (key_pressed(keys, ALLEGRO_KEY_SPACE))
        player_flag(PLAYER_ATTACK);
    // Escape reads the held bit, not the pressed bit, and it also clears playing.
    if (key_held(keys, ALLEGRO_KEY_ESCAPE)) {
        app->quit = true;
        app->playing = false;
    }
    if (key_pressed(keys, ALLEGRO_KEY_M))
        leave_sub_screen(app);
    // Pausing leaves playing set, so P also resumes.
    if (key_pressed(keys, ALLEGRO_KEY_P) && app->playing)
        pause_toggle(app);
    return 0;
}

int on_mouse_input(const void* state, App* app)
{
    const MouseState* mouse = static_cast<const MouseState*>(state);
    if ((mouse->buttons & mouse_pressed_bit(1)) == 0 || !app->playing)
        return 0;
    // Every BRICK_WALL entity is flagged; the pointer position is not read.
    clist::for_each(entity_list_head(), [](Entity* e) {
        if (names_equal(e->name, "BRICK_WALL"))
            entity_set_flags(e, BRICK_WALL_CLICKED);
    });
    return 0;
}

// Another menu click before an arrival restarts the slide-off from the staircase and replaces the
// earlier choice.
static void menu_choose(PendingScreen screen)
{
    main_menu_slide_out();
    pending_screen = screen;
}

// Once VISIBLE is cleared, buttons_update skips the button, so CLEAR can be clicked at most once
// until it is shown again.
static void high_score_clear_click(Button* button)
{
    button_set_flags(button, BUTTON_CLICKED);
    button_clear_flags(button, BUTTON_PRESSED | BUTTON_VISIBLE);
    high_score_files_clear();
}

static void on_click(Button* button, App* app)
{
    const char* name = button->name;
    auto is = [name](const char* n) { return names_equal(name, n); };

    if (is("STARTBUTTON")) {
        // The game entities exist from the moment of the click, but playing is set only when a
        // menu button arrives.
        game_entities_create();
        menu_choose(PENDING_GAME);
    } else if (is("HOWTOPLAYBUTTON")) {
        menu_choose(PENDING_HOW_TO_PLAY);
    } else if (is("OPTIONSBUTTON")) {
        menu_choose(PENDING_OPTIONS);
    } else if (is("HIGHSCOREBUTTON")) {
        menu_choose(PENDING_HIGH_SCORE);
    } else if (is("EXITBUTTON")) {
        menu_choose(PENDING_EXIT);
    } else if (is("FULLSCREEN")) {
        options_fullscreen_toggle(button);
    } else if (is("FPS")) {
        options_fps_toggle(button);
    } else if (is("BACK")) {
        leave_sub_screen(app);
    } else if (is("RESUME")) {
        pause_screen_slide_out();
        return_pending = true;
    } else if (is("EXITGAME")) {
        app->quit = true;
    } else if (is("QUITTOMENU") || is("QUITTOMENUGO")) {
        leave_sub_screen(app);
    } else if (is("CLEAR")) {
        high_score_clear_click(button);
    }
}

// The first arrival of a slide-off: back to the menu, resume, or enter the
// screen chosen on the menu. Later arrivals (and every slide-in) find nothing
// to do.
static void on_arrival(App* app)
{
    // Example: BACK on the options screen slides its three buttons off. The first one to arrive
    // frees all three, slides the menu in and clears the flags. Later arrivals find return_pending
    // false.
    if (return_pending && (app->in_options || app->in_how_to_play || app->in_high_score || app->paused)) {
        return_pending = false;
        if (app->paused) {
            pause_screen_free();
            app->playing = true;
            app->paused = false;
        } else {
            // Every sub-screen's buttons and the game-over button are freed, whichever screen was
            // left.
            main_menu_slide_in();
            options_screen_free();
            how_to_play_screen_free();
            high_score_screen_free();
            game_over_screen_free();
            app_screen_flags_reset(app);
        }
    }

    if (pending_screen != PENDING_NONE) {
        // Hiding all five menu buttons stops buttons_update from stepping the others, so only this
        // arrival acts on the choice. main_menu_slide_in later moves them and shows them again.
        main_menu_hide();
        switch (pending_screen) {
        case PENDING_GAME:
            app->playing = true;
            break;
        case PENDING_HOW_TO_PLAY:
            app->in_how_to_play = true;
            break;
        case PENDING_OPTIONS:
            app->in_options = true;
            break;
        case PENDING_HIGH_SCORE:
            app->in_high_score = true;
            break;
        case PENDING_EXIT:
            app->quit = true;
            break;
        default:
            break;
        }
        pending_screen = PENDING_NONE;
    }
}

// Any other event value is ignored, and the result is always 0.
int on_button_event(Button* button, App* app, int event)
{
    if (event == BUTTON_EVENT_CLICKED)
        on_click(button, app);
    else if (event == BUTTON_EVENT_ARRIVED)
        on_arrival(app);
    return 0;
}
