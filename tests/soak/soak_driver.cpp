/*
 * Feeds made-up keyboard and mouse events into the game's input handler and steps its update and
 * redraw. The buttons read the driver's own pointer record instead of the system mouse.
 * soak_world_start must run first: it builds only the parts still missing and installs
 * driver_pointer_read as the buttons' pointer source. soak_pointer_move and
 * soak_mouse_button_event keep that record in step with the events they send, and soak_tick lets
 * only the window's other events through. soak_restart and soak_input_reset bring state back to
 * start-up, while soak_lists_check and soak_render_queue_length measure what could grow between
 * updates.
 */
#include "soak/soak_driver.h"

#include <allegro5/allegro.h>

#include <cstdio>
#include <cstring>

#include "core/app.h"
#include "core/entity.h"
#include "core/input.h"
#include "core/list.h"
#include "core/main_loop.h"
#include "core/render_queue.h"
#include "play/hud.h"
#include "play/obstacles.h"
#include "play/physics.h"
#include "play/player.h"
#include "play/scenery.h"
#include "play/screen_logic.h"
#include "scores/high_score_screen.h"
#include "support/test_support.h"
#include "support/test_only_hooks.h"
#include "ui/button.h"
#include "ui/button_input.h"
#include "ui/game_over_screen.h"
#include "ui/how_to_play_screen.h"
#include "ui/main_menu.h"
#include "ui/navigation.h"
#include "ui/options_screen.h"
#include "ui/pause_screen.h"

// Off the window: no button lies there.
static constexpr int POINTER_AWAY = -1000;

// Position and left button that the buttons' mouse test sees; it starts off the window with the
// button up.
static ButtonPointer driver_pointer{POINTER_AWAY, POINTER_AWAY, false};
// Wheel position of the last axes event, from which the next event's dz is taken.
static int driver_pointer_z = 0;

// Installed as the buttons' pointer source by soak_world_start; it returns the record by value, as
// it stands at the call.
static ButtonPointer driver_pointer_read()
{
    return driver_pointer;
}

const char* soak_screen_name(SoakScreen screen)
{
    switch (screen) {
    case SOAK_MAIN_MENU:
        return "main menu";
    case SOAK_PLAY:
        return "play";
    case SOAK_PAUSE:
        return "pause";
    case SOAK_GAME_OVER:
        return "game over";
    case SOAK_OPTIONS:
        return "options";
    case SOAK_HOW_TO_PLAY:
        return "how to play";
    case SOAK_HIGH_SCORE:
        return "high score";
    default:
        return "?";
    }
}

SoakScreen soak_screen_current()
{
    // Precedence: a paused game is reported as pause even with no lives left, and lives <= 0 wins
    // over playing and every menu flag.
    const App* a = app_get();
    if (a->playing && a->paused)
        return SOAK_PAUSE;
    if (lives <= 0)
        return SOAK_GAME_OVER;
    if (a->playing)
        return SOAK_PLAY;
    if (a->in_options)
        return SOAK_OPTIONS;
    if (a->in_how_to_play)
        return SOAK_HOW_TO_PLAY;
    if (a->in_high_score)
        return SOAK_HIGH_SCORE;
    return SOAK_MAIN_MENU;
}

bool soak_world_start()
{
    // Each part is made only when it is missing, so a second call reuses the world already built.
    if (test_app() == nullptr || !test_scene())
        return false;
    if (physics_get_space() == nullptr && !physics_world_create())
        return false;
    // A DEFAULT button image in the list is taken as the sign that the main menu already exists.
    if (button_image_find(button_image_list_head(), "DEFAULT") == nullptr && !main_menu_create())
        return false;
    button_pointer_source_set(driver_pointer_read);
    soak_input_reset();
    return true;
}

void soak_key_event(int type, int keycode, bool repeat)
{
    ALLEGRO_EVENT event;
    std::memset(&event, 0, sizeof event);
    event.type = (ALLEGRO_EVENT_TYPE)type;
    event.keyboard.timestamp = al_get_time();
    event.keyboard.display = app_get()->display;
    event.keyboard.keycode = keycode;
    // The character carries the keycode's number, so the KEY_CHAR events sent with a key have the
    // same value as the key itself.
    event.keyboard.unichar = keycode;
    event.keyboard.repeat = repeat;
    app_handle_input_event(&event);
}

void soak_mouse_button_event(int type, int button)
{
    ALLEGRO_EVENT event;
    std::memset(&event, 0, sizeof event);
    event.type = (ALLEGRO_EVENT_TYPE)type;
    event.mouse.timestamp = al_get_time();
    event.mouse.display = app_get()->display;
    event.mouse.x = driver_pointer.x;
    event.mouse.y = driver_pointer.y;
    event.mouse.z = driver_pointer_z;
    event.mouse.button = (unsigned)button;
    // Only the left button updates the record, so right and middle presses reach the handler but
    // not the buttons' mouse test.
    if (button == 1)
        driver_pointer.left_down = type == ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
    app_handle_input_event(&event);
}

bool soak_pointer_move(int x, int y, int z, bool warp_system_pointer)
{
    ALLEGRO_EVENT event;
    std::memset(&event, 0, sizeof event);
    event.type = ALLEGRO_EVENT_MOUSE_AXES;
    event.mouse.timestamp = al_get_time();
    event.mouse.display = app_get()->display;
    event.mouse.x = x;
    event.mouse.y = y;
    event.mouse.z = z;
    // Deltas are taken from the driver's last position. The first move after a reset starts at
    // POINTER_AWAY, so a move to (100, 50) gives dx 1100 and dy 1050.
    event.mouse.dx = x - driver_pointer.x;
    event.mouse.dy = y - driver_pointer.y;
    event.mouse.dz = z - driver_pointer_z;
    // The record is updated before the handler runs, so buttons tested during handling already see
    // the new position.
    driver_pointer.x = x;
    driver_pointer.y = y;
    driver_pointer_z = z;
    app_handle_input_event(&event);
    if (!warp_system_pointer)
        return true;
    return test_pointer_warp(x, y);
}

void soak_pointer_get(int* x, int* y)
{
    *x = driver_pointer.x;
    *y = driver_pointer.y;
}

// The keyboard's and mouse's own events: the driver's records stand for them.
static bool event_is_key_or_mouse(const ALLEGRO_EVENT& event)
{
    switch (event.type) {
    case ALLEGRO_EVENT_KEY_DOWN:
    case ALLEGRO_EVENT_KEY_CHAR:
    case ALLEGRO_EVENT_KEY_UP:
    case ALLEGRO_EVENT_MOUSE_AXES:
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
    case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
    case ALLEGRO_EVENT_MOUSE_ENTER_DISPLAY:
    case ALLEGRO_EVENT_MOUSE_LEAVE_DISPLAY:
    case ALLEGRO_EVENT_MOUSE_WARPED:
        return true;
    default:
        return false;
    }
}

bool soak_tick()
{
    App* a = app_get();
    ALLEGRO_EVENT event;
    // Drains the whole queue each tick; only the events not made by the keyboard or mouse are
    // handled.
    while (al_get_next_event(a->input_queue, &event)) {
        if (!event_is_key_or_mouse(event))
            app_handle_input_event(&event);
    }
    return app_update();
}

void soak_redraw(float dt)
{
    al_set_target_backbuffer(app_get()->display);
    app_redraw(dt);
}

void soak_restart()
{
    App* a = app_get();
    pause_screen_free();
    game_over_screen_free();
    how_to_play_screen_free();
    options_screen_free();
    high_score_screen_free();
    game_reset();
    spawner_reset();
    player_reset();
    hud_reset();
    scenery_reset();
    navigation_reset();
    app_screen_flags_reset(a);
    main_menu_slide_in();
}

void soak_input_reset()
{
    soak_restart();
    keys_reset();
    mouse_state = MouseState{};
    driver_pointer = ButtonPointer{POINTER_AWAY, POINTER_AWAY, false};
    driver_pointer_z = 0;
    // One mouse test with the left button up lets go of a latched press.
    Button* probe = button_create("SOAK_PROBE", "DEFAULT", "", nullptr, BUTTON_TEXT_COLOR, BUTTON_TINT, 0, 0, 0,
                                  SLIDE_DONE, BUTTON_VISIBLE, true);
    // If the probe cannot be made, a latched press stays latched.
    if (probe != nullptr) {
        button_test_mouse(probe);
        button_destroy(&probe);
    }
    render_queue_free(render_queue_head());
    App* a = app_get();
    // Fullscreen is left before the size check, so the resize then applies to a normal window.
    if (al_get_display_flags(a->display) & ALLEGRO_FULLSCREEN_WINDOW)
        al_set_display_flag(a->display, ALLEGRO_FULLSCREEN_WINDOW, false);
    if (al_get_display_width(a->display) != LOGICAL_WIDTH || al_get_display_height(a->display) != LOGICAL_HEIGHT)
        al_resize_display(a->display, LOGICAL_WIDTH, LOGICAL_HEIGHT);
}

static constexpr int LIST_MAX_BUTTONS = 16;
static constexpr int LIST_MAX_ENTITIES = 64;

const char* soak_lists_check()
{
    int buttons = 0;
    const char* twice = nullptr;
    // Every button is counted, but the name check stops at the first name found twice. For
    // example, two "BACK" buttons give same == 2 on the first of them.
    clist::for_each(button_list_head(), [&](Button* b) {
        ++buttons;
        if (twice != nullptr || b->name == nullptr)
            return;
        int same = 0;
        clist::for_each(button_list_head(),
                        [&](Button* c) { same += c->name != nullptr && std::strcmp(b->name, c->name) == 0; });
        if (same > 1)
            twice = b->name;
    });
    int entities = 0;
    clist::for_each(entity_list_head(), [&](Entity*) { ++entities; });
    if (buttons <= LIST_MAX_BUTTONS && entities <= LIST_MAX_ENTITIES && twice == nullptr)
        return nullptr;
    // The message is built in one static buffer, which each failing call overwrites.
    static char what[160];
    std::snprintf(what, sizeof what, "%d buttons, %d entities%s%s", buttons, entities,
                  twice != nullptr ? ", twice: " : "", twice != nullptr ? twice : "");
    return what;
}

int soak_render_queue_length()
{
    int n = 0;
    // Counts by following next links from the head; an empty queue gives 0.
    for (RenderRequest* r = render_queue_head(); r != nullptr; r = r->next)
        ++n;
    return n;
}
