// soak <updates> <seed>: plays the game through its own update path for that
// many updates (216000 are an hour at 60 Hz) with a seeded random stream of
// key and mouse events, redrawing into the real window every few updates.
//
// The stream is biased towards what a player does on each screen (clicking
// its buttons, W/S/Space during play, P and M), so every screen is visited
// again and again; it never presses Escape and never presses the two exit
// buttons. Between updates it checks that the button, entity and render
// lists stay bounded; at the end it prints how often each screen was entered
// and fails when one never was. Without sanitizers it also reads the
// resident memory at the first main menu after the first sixth of the run
// (update 36000 of an hour) and after the last update (the last updates go
// back to the main menu), and fails when it grew by more than 1 MiB.
//
// The seed fixes the input stream; the game's own random draws (obstacles,
// cloud) follow the processor clock, so two runs with one seed still differ.

#include <allegro5/allegro.h>
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <random>
#include <string>

#include "core/app.h"
#include "core/entity.h"
#include "core/list.h"
#include "soak/soak_driver.h"
#include "support/test_support.h"
#include "ui/button.h"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_SANITIZED 1
#endif
#endif
#ifndef SOAK_SANITIZED
#define SOAK_SANITIZED 0
#endif
#if SOAK_SANITIZED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr long RSS_GROWTH_LIMIT_KB = 1024;
// Where no button ever is: top left of the logical screen.
constexpr int SAFE_X = 5;
constexpr int SAFE_Y = 5;
// How long a step waits for its button to come to rest.
constexpr int BUTTON_WAIT_LIMIT = 60;
// The last updates of a run go back to the main menu and stay there, so
// that the memory after the last update is read in the same state as the
// reading it is compared with.
constexpr long WIND_DOWN_UPDATES = 900;
constexpr long WIND_DOWN_SHORTEST = 300;

enum StepKind {
    STEP_WAIT,
    STEP_KEY_DOWN,
    STEP_KEY_REPEAT,
    STEP_KEY_UP,
    STEP_POINT_BUTTON,
    STEP_POINT_BRICK_WALL,
    STEP_POINT_ANYWHERE,
    STEP_PRESS,
    STEP_RELEASE,
    STEP_WHEEL,
};

struct Step {
    int delay;  // updates to wait before the step
    StepKind kind;
    int value;  // keycode or mouse button
    const char* button;
    int tries;
};

struct Soak {
    std::mt19937 rng;
    std::deque<Step> plan;
    long updates;
    long update;
    long entries[SOAK_SCREEN_COUNT];
    long updates_on[SOAK_SCREEN_COUNT];
    SoakScreen screen;
    long quits;
    long warps;
    long warps_missed;
    long presses_skipped;
    long brick_wall_clicks;
    long fullscreen_clicks;
    long redraws;
};

int roll(Soak& s, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(s.rng);
}

bool chance(Soak& s, double p)
{
    return std::uniform_real_distribution<double>(0, 1)(s.rng) < p;
}

void add(Soak& s, int delay, StepKind kind, int value = 0, const char* button = nullptr)
{
    s.plan.push_back(Step{delay, kind, value, button, 0});
}

// A press and release of a key held for `hold` updates, with the game
// library's character events: one after the press, repeats while held.
void plan_key_tap(Soak& s, int keycode, int hold)
{
    add(s, roll(s, 0, 20), STEP_KEY_DOWN, keycode);
    int left = hold;
    while (left > 3) {
        int gap = roll(s, 2, 3);
        add(s, gap, STEP_KEY_REPEAT, keycode);
        left -= gap;
    }
    add(s, left > 0 ? left : 1, STEP_KEY_UP, keycode);
}

void plan_click(Soak& s, StepKind point, const char* button, int mouse_button = 1)
{
    add(s, roll(s, 2, 40), point, 0, button);
    // Sometimes the pointer moves once more on the button before the press.
    if (chance(s, 0.3))
        add(s, roll(s, 1, 10), point, 0, button);
    add(s, roll(s, 1, 12), STEP_PRESS, mouse_button);
    add(s, roll(s, 1, 8), STEP_RELEASE, mouse_button);
}

void plan_button(Soak& s, const char* name)
{
    plan_click(s, STEP_POINT_BUTTON, name);
}

const int GAME_KEYS[] = {ALLEGRO_KEY_W, ALLEGRO_KEY_UP, ALLEGRO_KEY_S, ALLEGRO_KEY_DOWN, ALLEGRO_KEY_SPACE};
// Keys the game does nothing with; Escape, P and M are never noise.
const int NOISE_KEYS[] = {ALLEGRO_KEY_A,     ALLEGRO_KEY_D,     ALLEGRO_KEY_Q,      ALLEGRO_KEY_ENTER,
                          ALLEGRO_KEY_TAB,   ALLEGRO_KEY_LEFT,  ALLEGRO_KEY_RIGHT,  ALLEGRO_KEY_LSHIFT,
                          ALLEGRO_KEY_1,     ALLEGRO_KEY_F1,    ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_PAD_8};

template <class T, size_t N>
T pick(Soak& s, const T (&items)[N])
{
    return items[roll(s, 0, (int)N - 1)];
}

void plan_noise(Soak& s)
{
    switch (roll(s, 0, 3)) {
    case 0:
        plan_key_tap(s, pick(s, NOISE_KEYS), roll(s, 1, 15));
        break;
    case 1:
        add(s, roll(s, 0, 20), STEP_POINT_ANYWHERE);
        break;
    case 2:
        add(s, roll(s, 0, 20), STEP_WHEEL);
        break;
    default:
        // Any button, anywhere (but never on an exit button).
        plan_click(s, STEP_POINT_ANYWHERE, nullptr, roll(s, 1, 3));
        break;
    }
}

bool display_fullscreen()
{
    return (al_get_display_flags(app_get()->display) & ALLEGRO_FULLSCREEN_WINDOW) != 0;
}

// Entering a screen from the main menu: first each in turn, then half the
// time one of those entered least often so far, otherwise a new game most
// likely.
void plan_main_menu(Soak& s)
{
    if (chance(s, 0.12)) {
        plan_noise(s);
        return;
    }
    struct Choice {
        const char* button;
        SoakScreen screen;
        double weight;
    };
    // The new game last: the first one runs until it is over.
    Choice choices[] = {{"HOWTOPLAYBUTTON", SOAK_HOW_TO_PLAY, 1.5},
                        {"OPTIONSBUTTON", SOAK_OPTIONS, 1.5},
                        {"HIGHSCOREBUTTON", SOAK_HIGH_SCORE, 1.5},
                        {"STARTBUTTON", SOAK_PLAY, 3}};
    for (const Choice& c : choices) {
        if (s.entries[c.screen] == 0) {
            plan_button(s, c.button);
            return;
        }
    }
    if (chance(s, 0.5)) {
        long fewest = s.entries[choices[0].screen];
        for (const Choice& c : choices)
            fewest = std::min(fewest, s.entries[c.screen]);
        const Choice* least[4];
        int n = 0;
        for (const Choice& c : choices) {
            if (s.entries[c.screen] == fewest)
                least[n++] = &c;
        }
        plan_button(s, least[roll(s, 0, n - 1)]->button);
        return;
    }
    double total = 0;
    for (const Choice& c : choices)
        total += c.weight;
    double r = std::uniform_real_distribution<double>(0, total)(s.rng);
    for (const Choice& c : choices) {
        if (r < c.weight || &c == &choices[3]) {
            plan_button(s, c.button);
            return;
        }
        r -= c.weight;
    }
}

void plan_play(Soak& s)
{
    Entity* wall = entity_find("BRICK_WALL");
    bool brick_wall = wall != nullptr && wall->x >= 0 && wall->x <= 780;
    // Until a game has run to its end, games are not left, and the figure
    // is mostly left to run into what comes; later some games are left early.
    bool over_seen = s.entries[SOAK_GAME_OVER] > 0;
    double leave = over_seen ? 0.005 : 0;
    double r = std::uniform_real_distribution<double>(0, 1)(s.rng);
    if (!over_seen && r >= 0.50 && chance(s, 0.8)) {
        add(s, roll(s, 10, 60), STEP_WAIT);
        return;
    }
    double pause = s.entries[SOAK_PAUSE] > 0 ? 0.03 : 0.08;
    if (r < pause) {
        plan_key_tap(s, ALLEGRO_KEY_P, roll(s, 1, 6));
    } else if (r < pause + leave) {
        plan_key_tap(s, ALLEGRO_KEY_M, roll(s, 1, 6));
    } else if (r < 0.50 && brick_wall) {
        plan_click(s, STEP_POINT_BRICK_WALL, nullptr);
    } else if (r < 0.26) {
        plan_noise(s);
    } else if (r < 0.85) {
        plan_key_tap(s, pick(s, GAME_KEYS), roll(s, 1, 20));
    } else {
        add(s, roll(s, 10, 60), STEP_WAIT);
    }
}

void plan_pause(Soak& s)
{
    add(s, roll(s, 10, 120), STEP_WAIT);
    double r = std::uniform_real_distribution<double>(0, 1)(s.rng);
    // Until a game has run to its end, every pause is resumed.
    if (s.entries[SOAK_GAME_OVER] == 0)
        r *= 0.70;
    if (r < 0.45)
        plan_button(s, "RESUME");
    else if (r < 0.70)
        plan_key_tap(s, ALLEGRO_KEY_P, roll(s, 1, 6));
    else if (r < 0.85)
        plan_button(s, "QUITTOMENU");
    else if (r < 0.95)
        plan_key_tap(s, ALLEGRO_KEY_M, roll(s, 1, 6));
    else
        plan_noise(s);
}

void plan_game_over(Soak& s)
{
    add(s, roll(s, 20, 200), STEP_WAIT);
    double r = std::uniform_real_distribution<double>(0, 1)(s.rng);
    if (r < 0.60)
        plan_button(s, "QUITTOMENUGO");
    else if (r < 0.85)
        plan_key_tap(s, ALLEGRO_KEY_M, roll(s, 1, 6));
    else
        plan_key_tap(s, ALLEGRO_KEY_P, roll(s, 1, 6));
}

void plan_options(Soak& s)
{
    // The window goes back to 800x600 before the screen is left.
    if (display_fullscreen()) {
        add(s, roll(s, 10, 60), STEP_WAIT);
        plan_button(s, "FULLSCREEN");
        return;
    }
    double r = std::uniform_real_distribution<double>(0, 1)(s.rng);
    if (r < 0.15)
        plan_button(s, "FULLSCREEN");
    else if (r < 0.45)
        plan_button(s, "FPS");
    else if (r < 0.75)
        plan_button(s, "BACK");
    else if (r < 0.90)
        plan_key_tap(s, ALLEGRO_KEY_M, roll(s, 1, 6));
    else
        plan_noise(s);
}

void plan_how_to_play(Soak& s)
{
    double r = std::uniform_real_distribution<double>(0, 1)(s.rng);
    if (r < 0.55)
        plan_button(s, "BACK");
    else if (r < 0.85)
        plan_key_tap(s, ALLEGRO_KEY_M, roll(s, 1, 6));
    else
        plan_noise(s);
}

void plan_high_score(Soak& s)
{
    double r = std::uniform_real_distribution<double>(0, 1)(s.rng);
    if (r < 0.35)
        plan_button(s, "CLEAR");
    else if (r < 0.65)
        plan_button(s, "BACK");
    else if (r < 0.90)
        plan_key_tap(s, ALLEGRO_KEY_M, roll(s, 1, 6));
    else
        plan_noise(s);
}

// Back to the main menu (M leaves every other screen) and rest there.
void plan_wind_down(Soak& s)
{
    if (s.screen == SOAK_MAIN_MENU)
        add(s, roll(s, 10, 60), STEP_WAIT);
    else if (s.screen == SOAK_OPTIONS && display_fullscreen())
        plan_options(s);
    else
        plan_key_tap(s, ALLEGRO_KEY_M, roll(s, 1, 6));
}

bool buttons_sliding()
{
    return clist::find_if(button_list_head(), [](Button* b) {
               return (b->flags & BUTTON_VISIBLE) && b->slide_mode != SLIDE_DONE;
           }) != nullptr;
}

void plan_next(Soak& s)
{
    // Nothing new while buttons slide: the screen is changing, and where it
    // goes decides what to do next.
    if (buttons_sliding()) {
        add(s, 1, STEP_WAIT);
        return;
    }
    long wind_down = std::clamp(s.updates / 20, WIND_DOWN_SHORTEST, WIND_DOWN_UPDATES);
    if (s.update > s.updates - wind_down) {
        plan_wind_down(s);
        return;
    }
    switch (s.screen) {
    case SOAK_MAIN_MENU:
        plan_main_menu(s);
        break;
    case SOAK_PLAY:
        plan_play(s);
        break;
    case SOAK_PAUSE:
        plan_pause(s);
        break;
    case SOAK_GAME_OVER:
        plan_game_over(s);
        break;
    case SOAK_OPTIONS:
        plan_options(s);
        break;
    case SOAK_HOW_TO_PLAY:
        plan_how_to_play(s);
        break;
    case SOAK_HIGH_SCORE:
        plan_high_score(s);
        break;
    default:
        break;
    }
}

Button* visible_button(const char* name)
{
    return clist::find_if(button_list_head(), [name](Button* b) {
        return (b->flags & BUTTON_VISIBLE) && b->name != nullptr && std::strcmp(b->name, name) == 0;
    });
}

bool over_exit_button(int x, int y)
{
    for (const char* name : {"EXITBUTTON", "EXITGAME"}) {
        Button* b = visible_button(name);
        if (b != nullptr && button_contains_xy(x, y, b))
            return true;
    }
    return false;
}

void point_at(Soak& s, int x, int y)
{
    ++s.warps;
    if (!soak_pointer_move(x, y, 0, true))
        ++s.warps_missed;
}

// Runs one step; false when it has to wait for its button to rest.
bool step_run(Soak& s, Step& step)
{
    switch (step.kind) {
    case STEP_WAIT:
        return true;
    case STEP_KEY_DOWN:
        soak_key_event(ALLEGRO_EVENT_KEY_DOWN, step.value, false);
        soak_key_event(ALLEGRO_EVENT_KEY_CHAR, step.value, false);
        return true;
    case STEP_KEY_REPEAT:
        soak_key_event(ALLEGRO_EVENT_KEY_CHAR, step.value, true);
        return true;
    case STEP_KEY_UP:
        soak_key_event(ALLEGRO_EVENT_KEY_UP, step.value, false);
        return true;
    case STEP_POINT_BUTTON: {
        Button* b = visible_button(step.button);
        if (b == nullptr || b->slide_mode != SLIDE_DONE || b->image == nullptr) {
            if (++step.tries < BUTTON_WAIT_LIMIT)
                return false;
            // The screen went on without it: the press that follows lands
            // where nothing is.
            point_at(s, SAFE_X, SAFE_Y);
            return true;
        }
        int w = (int)b->image->width, h = (int)b->image->height;
        point_at(s, (int)b->x + roll(s, 2, w - 3), (int)b->y + roll(s, 2, h - 3));
        if (std::strcmp(step.button, "FULLSCREEN") == 0)
            ++s.fullscreen_clicks;
        return true;
    }
    case STEP_POINT_BRICK_WALL: {
        Entity* wall = entity_find("BRICK_WALL");
        if (wall == nullptr || wall->frame == nullptr || wall->x < 0 || wall->x > 780) {
            point_at(s, SAFE_X, SAFE_Y);
            return true;
        }
        ++s.brick_wall_clicks;
        point_at(s, (int)wall->x + roll(s, 1, (int)wall->frame->width - 1),
                 (int)wall->y + roll(s, 1, (int)wall->frame->height - 1));
        return true;
    }
    case STEP_POINT_ANYWHERE:
        point_at(s, roll(s, 0, 799), roll(s, 0, 599));
        return true;
    case STEP_PRESS: {
        int x, y;
        soak_pointer_get(&x, &y);
        if (step.value == 1 && over_exit_button(x, y)) {
            ++s.presses_skipped;
            return true;
        }
        soak_mouse_button_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, step.value);
        return true;
    }
    case STEP_RELEASE:
        soak_mouse_button_event(ALLEGRO_EVENT_MOUSE_BUTTON_UP, step.value);
        return true;
    case STEP_WHEEL: {
        int x, y;
        soak_pointer_get(&x, &y);
        soak_pointer_move(x, y, roll(s, -5, 5), false);
        return true;
    }
    }
    return true;
}

void steps_run(Soak& s)
{
    if (s.plan.empty())
        plan_next(s);
    while (!s.plan.empty()) {
        Step& step = s.plan.front();
        if (step.delay > 0) {
            --step.delay;
            return;
        }
        if (!step_run(s, step))
            return;
        s.plan.pop_front();
    }
}

long rss_kb()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kb = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return kb;
}

// Resident memory with the allocator's free lists given back first, so
// that what is left is what the process holds.
long rss_kb_trimmed()
{
    malloc_trim(0);
    return rss_kb();
}

bool check_lists(const Soak& s)
{
    const char* wrong = soak_lists_check();
    if (wrong == nullptr)
        return true;
    std::fprintf(stderr, "update %ld (%s): %s\n", s.update, soak_screen_name(s.screen), wrong);
    return false;
}

bool parse_count(const char* text, long* value)
{
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 1)
        return false;
    *value = v;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Progress lines show up as they come, also in a log file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    long updates = 0, seed = 0;
    if (argc != 3 || !parse_count(argv[1], &updates) || !parse_count(argv[2], &seed)) {
        std::fprintf(stderr, "usage: %s <updates> <seed>   (216000 updates are an hour at 60 Hz)\n", argv[0]);
        return 2;
    }

    // The score files go to a folder of their own.
    std::string dir = test_temp_dir("soak");
    std::string back = test_cwd();
    if (dir.empty() || !test_chdir(dir)) {
        std::fprintf(stderr, "no temporary working directory\n");
        return 1;
    }
    if (!soak_world_start()) {
        std::fprintf(stderr, "could not start the game (is DISPLAY set?)\n");
        return 1;
    }

    Soak s{};
    s.rng.seed((unsigned)seed);
    s.updates = updates;
    s.screen = soak_screen_current();
    s.entries[s.screen] = 1;

    const long reference_after = updates / 6;
    const long report_every = updates >= 10 ? updates / 10 : 1;
    long rss_reference = -1, rss_reference_update = 0;
    int redraw_in = 1;
    bool failed = false;
    double started = al_get_time();

    for (s.update = 1; s.update <= updates && !failed; ++s.update) {
        steps_run(s);
        if (!soak_tick()) {
            ++s.quits;
            soak_restart();
        }
        SoakScreen now = soak_screen_current();
        if (now != s.screen)
            ++s.entries[now];
        s.screen = now;
        ++s.updates_on[now];
        failed = !check_lists(s);

        bool redrawn = --redraw_in == 0 || s.update == updates;
        if (redrawn) {
            soak_redraw((float)(1.0 / 60.0));
            ++s.redraws;
            redraw_in = roll(s, 1, 3);
            if (soak_render_queue_length() != 0) {
                std::fprintf(stderr, "update %ld: the redraw left requests queued\n", s.update);
                failed = true;
            }
        }

        // The reference: the first redrawn main menu from the first sixth of
        // the run on, in the 800x600 window (play holds a varying amount of
        // memory, in the game and in the graphics driver).
        if (rss_reference < 0 && s.update >= reference_after && redrawn && s.screen == SOAK_MAIN_MENU &&
            !display_fullscreen()) {
            rss_reference = rss_kb_trimmed();
            rss_reference_update = s.update;
        }
        if (s.update % report_every == 0)
            std::printf("update %ld: %ld KiB resident, %zu KiB allocated, %.0f s\n", s.update, rss_kb(),
                        (size_t)mallinfo2().uordblks / 1024, al_get_time() - started);
    }
    long last_update = s.update - 1;
    long rss_end = rss_kb_trimmed();
    bool comparable_at_end = s.screen == SOAK_MAIN_MENU && !display_fullscreen();

    std::printf("soak: %ld updates, seed %ld, %ld redraws, %.1f s\n", last_update, seed, s.redraws,
                al_get_time() - started);
    std::printf("%-12s %8s %10s\n", "screen", "entered", "updates");
    bool all_visited = true;
    for (int i = 0; i < SOAK_SCREEN_COUNT; ++i) {
        std::printf("%-12s %8ld %10ld\n", soak_screen_name((SoakScreen)i), s.entries[i], s.updates_on[i]);
        if (s.entries[i] == 0)
            all_visited = false;
    }
    std::printf("brick-wall clicks %ld, fullscreen clicks %ld, presses held back from an exit button %ld, "
                "quits restarted %ld, pointer warps %ld (%ld not seen)\n",
                s.brick_wall_clicks, s.fullscreen_clicks, s.presses_skipped, s.quits, s.warps, s.warps_missed);
    if (!all_visited) {
        std::printf("FAIL: a screen was never entered\n");
        failed = true;
    }

    if (SOAK_SANITIZED) {
        std::printf("resident memory not checked under AddressSanitizer\n");
    } else if (rss_reference < 0 || !comparable_at_end || rss_reference_update == last_update) {
        std::printf("FAIL: resident memory not compared: no main menu in an 800x600 window between update %ld "
                    "and the end\n",
                    reference_after);
        failed = true;
    } else {
        long growth = rss_end - rss_reference;
        std::printf("resident memory: %ld KiB after update %ld, %ld KiB after update %ld (%+ld KiB)\n", rss_reference,
                    rss_reference_update, rss_end, last_update, growth);
        if (growth > RSS_GROWTH_LIMIT_KB) {
            std::printf("FAIL: resident memory grew by more than %ld KiB\n", RSS_GROWTH_LIMIT_KB);
            failed = true;
        }
    }

    app_shutdown(app_get());
    test_chdir(back);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::printf(failed ? "soak FAILED\n" : "soak passed\n");
#if SOAK_SANITIZED
    // The leak check, now rather than at exit: at exit the game library
    // closes the window first, the OpenGL driver is unloaded with it, and
    // what the driver leaves behind could no longer be told apart by its
    // module (tests/lsan.supp). A leak ends the process here.
    std::fflush(stdout);
    __lsan_do_leak_check();
#endif
    return failed ? 1 : 0;
}
