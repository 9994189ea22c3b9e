#include "core/main_loop.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <cmath>

#include "core/app.h"
#include "core/input.h"
#include "core/render_queue.h"

// The factors that map a width x height logical area onto the current display.
static void view_factors(int width, int height, float* sx, float* sy)
{
    ALLEGRO_DISPLAY* display = al_get_current_display();
    *sx = display != nullptr ? (float)al_get_display_width(display) / (float)width : 1;
    *sy = display != nullptr ? (float)al_get_display_height(display) / (float)height : 1;
}

void view_scale_factors(float* sx, float* sy)
{
    view_factors(LOGICAL_WIDTH, LOGICAL_HEIGHT, sx, sy);
}

void view_scale_to(int width, int height)
{
    float sx, sy;
    view_factors(width, height, &sx, &sy);
    ALLEGRO_TRANSFORM t;
    al_identity_transform(&t);
    al_scale_transform(&t, sx, sy);
    al_use_transform(&t);
}

void view_scale_identity()
{
    ALLEGRO_TRANSFORM t;
    al_identity_transform(&t);
    al_use_transform(&t);
}

void app_handle_input_event(const ALLEGRO_EVENT* event)
{
    App* a = app_get();
    switch (event->type) {
    case ALLEGRO_EVENT_KEY_DOWN:
        keys_on_down(event);
        break;
    case ALLEGRO_EVENT_KEY_CHAR:
        keys_on_repeat(event);
        break;
    case ALLEGRO_EVENT_KEY_UP:
        keys_on_up(event);
        break;
    case ALLEGRO_EVENT_MOUSE_AXES:
        mouse_on_axes(event);
        break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
        mouse_on_button_down(event);
        break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
        mouse_on_button_up(event);
        break;
    case ALLEGRO_EVENT_DISPLAY_RESIZE:
        al_acknowledge_resize(event->display.source);
        view_scale_to(LOGICAL_WIDTH, LOGICAL_HEIGHT);
        mouse_pointer_resync();
        break;
    case ALLEGRO_EVENT_DISPLAY_CLOSE:
        a->quit = true;
        a->playing = false;
        break;
    default:
        break;
    }
}

bool app_update()
{
    App* a = app_get();
    const AppHooks* game = app_hooks();
    game->buttons_update(a);
    keys_dispatch(game->on_keyboard_input, a);
    mouse_dispatch(game->on_mouse_input, a);
    keys_clear_edges();
    mouse_clear_edges();
    if (a->quit)
        return false;
    game->screen_update();
    return true;
}

// The times of the last frames drawn (seconds of the game library's clock),
// newest at frame_newest: enough for a window's worth at the highest rate
// shown, so the frame a window old is still kept below it.
constexpr int FRAME_TIMES_KEPT = (int)(FRAME_RATE_MOST * FRAME_RATE_WINDOW_SECONDS) + 1;
static double frame_times[FRAME_TIMES_KEPT];
static int frames_kept = 0;
static int frame_newest = 0;

static void frame_times_forget()
{
    frames_kept = 0;
}

static void frame_drawn(double now)
{
    frame_newest = (frame_newest + 1) % FRAME_TIMES_KEPT;
    frame_times[frame_newest] = now;
    if (frames_kept < FRAME_TIMES_KEPT)
        ++frames_kept;
}

// Frames drawn per second, as the frame-rate text shows it.
static double frame_rate(const App* a)
{
    const double newest = frame_times[frame_newest];
    int frames = 0;
    double since = newest;
    while (frames + 1 < frames_kept) {
        ++frames;
        since = frame_times[(frame_newest - frames + FRAME_TIMES_KEPT) % FRAME_TIMES_KEPT];
        if (newest - since >= FRAME_RATE_WINDOW_SECONDS)
            break;
    }
    const double span = newest - since;
    if (span < FRAME_RATE_FIRST_SECONDS && frames_kept < FRAME_TIMES_KEPT)
        return a->timer != nullptr ? 1.0 / al_get_timer_speed(a->timer) : 0;
    return std::fmin((double)frames / span, FRAME_RATE_MOST);
}

void app_redraw(float dt)
{
    (void)dt;
    App* a = app_get();
    al_clear_to_color(a->clear_color);
    render_frame();
    frame_drawn(al_get_time());
    if (app_hooks()->fps_counter_enabled())
        al_draw_textf(a->text_font, blender_color(), 0, 570, 0, "fps: %.2f", frame_rate(a));
    al_flip_display();
}

bool app_main_loop()
{
    App* a = app_get();
    bool redraw = true;
    float dt = 0;
    float last = 0;
    double last_frame = al_get_time();
    // The same quarter second in ticks of the timer.
    const int most_updates_without_frame = (int)(LONGEST_WITHOUT_FRAME / al_get_timer_speed(a->timer) + 0.5);
    int updates_since_frame = 0;
    // The frame-rate text counts the loop's own frames from its first.
    frame_times_forget();

    for (;;) {
        if (a->quit)
            return true;

        // Frames wait while ticks are behind, so that the updates catch up;
        // but a machine too busy to ever catch up still shows the game, if
        // slowly, instead of a picture that never changes again while the
        // game plays on unseen. The bound is counted in updates as well as
        // in time: every update's drawings wait in the render queue for the
        // next frame, so a frame after a run of cheap catch-up updates costs
        // all their drawings, and with drawing slower than the ticks each
        // such frame would be longer than the one before.
        bool caught_up = al_is_event_queue_empty(a->timer_queue) && al_is_event_queue_empty(a->input_queue);
        bool overdue = al_get_time() - last_frame >= LONGEST_WITHOUT_FRAME ||
                       updates_since_frame >= most_updates_without_frame;
        if ((redraw && caught_up) || overdue) {
            app_redraw(dt);
            redraw = false;
            last_frame = al_get_time();
            updates_since_frame = 0;
        }

        al_wait_for_event(a->timer_queue, &a->timer_event);

        while (!al_is_event_queue_empty(a->input_queue)) {
            al_get_next_event(a->input_queue, &a->input_event);
            app_handle_input_event(&a->input_event);
        }

        if (a->timer_event.type != ALLEGRO_EVENT_TIMER)
            continue;

        float now = (float)al_get_time();
        dt = now - last;
        if (dt > 0.25f)
            dt = 0.25f;

        if (!app_update())
            return true;
        ++updates_since_frame;

        int rate = al_get_display_refresh_rate(a->display);
        if (rate == 0 || (double)now - a->timer_event.any.timestamp <= 1.0 / rate)
            redraw = true;
        last = now;
    }
}
