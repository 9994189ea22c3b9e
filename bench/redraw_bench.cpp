// The cost of one redraw (app_redraw: clear, the queued frame, the buttons,
// the cursor, the frame-rate text and the flip) in a real window, for the
// main menu, for a frame of play and for the high-score screen (the
// placeholder table and two damaged table files), as a share of a 60 Hz
// frame.
//
//   redraw_bench [FRAMES]        (default 1200 per screen)
//
// Needs a display (Xvfb will do; there the drawing is Mesa's software
// OpenGL). The game is set up exactly as the program starts it, in data/:
// the set-up steps, the loading screen, then updates through the game's own
// update function. The timer is stopped and every frame is one update
// (app_update, not timed) followed by one timed redraw. Play is entered by
// the click handler of "NEW GAME" and kept alive by giving the figure its
// three lives back before every update, so that obstacles keep coming.
#include <allegro5/allegro.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/app.h"
#include "core/loading_screen.h"
#include "core/main_loop.h"
#include "play/obstacles.h"
#include "play/player.h"
#include "play/screen_logic.h"
#include "scores/score_files.h"
#include "ui/button.h"
#include "ui/navigation.h"

namespace {

constexpr double FRAME_MS = 1000.0 / 60.0;
constexpr float REDRAW_DT = 1.0f / 60.0f;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Stats {
    double mean, median, p95, max;
};

Stats stats_of(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v)
        sum += x;
    return {sum / (double)v.size(), v[v.size() / 2], v[(v.size() * 95) / 100], v.back()};
}

void report(const char* what, const std::vector<double>& samples)
{
    Stats s = stats_of(samples);
    std::printf("%-30s %6zu frames  mean %7.3f ms (%5.1f%%)  median %7.3f ms (%5.1f%%)  p95 %7.3f ms (%5.1f%%)  max %7.3f ms\n",
                what, samples.size(), s.mean, s.mean / FRAME_MS * 100.0, s.median, s.median / FRAME_MS * 100.0, s.p95,
                s.p95 / FRAME_MS * 100.0, s.max);
}

bool button_resting(const char* name)
{
    Button* b = button_find(&button_list, name);
    return b != nullptr && b->slide_mode == SLIDE_DONE;
}

bool menu_resting()
{
    const char* names[] = {"STARTBUTTON", "HOWTOPLAYBUTTON", "OPTIONSBUTTON", "HIGHSCOREBUTTON", "EXITBUTTON"};
    for (const char* name : names) {
        if (!button_resting(name))
            return false;
    }
    return true;
}

int live_obstacles()
{
    int total = 0;
    for (int c : obstacle_counts)
        total += c;
    return total;
}

// Updates and redraws (untimed) until done holds or most updates have run;
// whether it holds.
template <class Done>
bool updates_until(Done done, int most)
{
    for (int updates = 0; !done() && updates < most; ++updates) {
        app_update();
        app_redraw(REDRAW_DT);
    }
    return done();
}

// frames updates, each followed by one timed redraw.
std::vector<double> redraws_timed(int frames)
{
    std::vector<double> ms;
    ms.reserve(frames);
    for (int i = 0; i < frames; ++i) {
        app_update();
        Clock::time_point t = Clock::now();
        app_redraw(REDRAW_DT);
        ms.push_back(ms_since(t));
    }
    return ms;
}

// Writes a table file of n bytes "N" followed by tail, and the scores file.
void table_file_write(size_t n, const char* tail)
{
    std::FILE* file = std::fopen("highscores.database", "wb");
    if (file == nullptr)
        return;
    const std::vector<char> block(1 << 20, 'N');
    for (size_t left = n; left > 0; left -= std::min(left, block.size()))
        std::fwrite(block.data(), 1, std::min(left, block.size()), file);
    std::fputs(tail, file);
    std::fclose(file);
    if (std::FILE* scores = std::fopen("scores.database", "wb")) {
        std::fputs("0^0^0^0^0^0^0^0^0^0^", scores);
        std::fclose(scores);
    }
}

// Frames of the high-score screen for the placeholder table, a table whose
// first entry is a megabyte, and 100 MB without a separator: the load of the
// files once, then update and timed redraw per frame.
bool high_score_bench(int frames)
{
    bool rests = updates_until(menu_resting, 600);
    char dir[] = "/tmp/kestovar-bench-XXXXXX";
    Button* high_score = button_find(&button_list, "HIGHSCOREBUTTON");
    if (!rests || high_score == nullptr || mkdtemp(dir) == nullptr || chdir(dir) != 0) {
        std::fprintf(stderr, "no way to the high-score screen\n");
        return false;
    }
    on_button_event(high_score, app, BUTTON_EVENT_CLICKED);
    if (!updates_until([] { return app->in_high_score && button_resting("BACK"); }, 600)) {
        std::fprintf(stderr, "the high-score screen did not come\n");
        return false;
    }
    struct Table {
        const char* what;
        size_t ns; // 0: the placeholder files
        const char* tail;
    };
    const Table tables[] = {
        {"placeholder table", 0, ""},
        {"1 MB first entry", 1000 * 1000, " 1 2^"},
        {"100 MB, no separator", 100 * 1000 * 1000, ""},
    };
    std::printf("high-score screen:\n");
    for (const Table& table : tables) {
        high_score_texts_free();
        if (table.ns == 0) {
            std::remove("highscores.database");
            std::remove("scores.database");
        } else {
            table_file_write(table.ns, table.tail);
        }
        Clock::time_point load = Clock::now();
        high_score_files_load();
        double load_ms = ms_since(load);
        std::vector<double> redraw_ms = redraws_timed(frames);
        char what[64];
        std::snprintf(what, sizeof what, "redraw, %s", table.what);
        report(what, redraw_ms);
        std::printf("%-30s loading the files took %.3f ms\n", "", load_ms);
    }
    std::remove("highscores.database");
    std::remove("scores.database");
    int back = chdir(KESTOVAR_DATA_DIR);
    rmdir(dir);
    return back == 0;
}

} // namespace

int main(int argc, char** argv)
{
    int frames = argc > 1 ? std::atoi(argv[1]) : 1200;
    if (frames < 20)
        frames = 20;

    // Start-up as the program does it.
    app_hooks_install(&game_hooks);
    app = new App{};
    app_libraries_start(argv[0]);
    if (chdir(KESTOVAR_DATA_DIR) != 0) {
        std::fprintf(stderr, "no data directory %s\n", KESTOVAR_DATA_DIR);
        return 1;
    }
    if (!app_setup()) {
        std::fprintf(stderr, "set-up failed (is there a display?)\n");
        return 1;
    }
    Clock::time_point loading_start = Clock::now();
    int loading_frames = loading_screen_run();
    double loading_ms = ms_since(loading_start);
    al_stop_timer(app->timer);

    ALLEGRO_DISPLAY* display = app->display;
    std::printf("display %dx%d, refresh rate %d; loading screen: %d frames in %.1f ms (%.3f ms per frame)\n",
                al_get_display_width(display), al_get_display_height(display), al_get_display_refresh_rate(display),
                loading_frames, loading_ms, loading_ms / loading_frames);

    // The main menu: slide the buttons in, then redraw resting frames.
    if (!updates_until(menu_resting, 600)) {
        std::fprintf(stderr, "the menu did not come to rest\n");
        return 1;
    }
    std::vector<double> menu_ms = redraws_timed(frames);

    // A game: the click on "NEW GAME", the menu sliding off, the drop and
    // the settle, then frames of play.
    Button* start = button_find(&button_list, "STARTBUTTON");
    if (start == nullptr) {
        std::fprintf(stderr, "no NEW GAME button\n");
        return 1;
    }
    on_button_event(start, app, BUTTON_EVENT_CLICKED);
    if (!updates_until([] { return app->playing && run_started; }, 1200)) {
        std::fprintf(stderr, "no game started\n");
        return 1;
    }
    std::vector<double> play_ms, update_ms;
    play_ms.reserve(frames);
    update_ms.reserve(frames);
    long obstacles_seen = 0;
    int most_obstacles = 0;
    for (int i = 0; i < frames; ++i) {
        lives = 3;
        Clock::time_point u = Clock::now();
        app_update();
        update_ms.push_back(ms_since(u));
        Clock::time_point t = Clock::now();
        app_redraw(REDRAW_DT);
        play_ms.push_back(ms_since(t));
        int n = live_obstacles();
        obstacles_seen += n;
        most_obstacles = std::max(most_obstacles, n);
    }

    std::printf("share of a 60 Hz frame (%.3f ms):\n", FRAME_MS);
    report("redraw, main menu", menu_ms);
    report("redraw, play", play_ms);
    report("update, play (app_update)", update_ms);
    std::printf("play frames had %.1f live obstacles on average, %d at most\n",
                (double)obstacles_seen / (double)frames, most_obstacles);

    // Back to the menu through the game's own leave logic, then the
    // high-score screen with the placeholder table and with two damaged
    // table files, in a temporary working directory.
    leave_sub_screen(app);
    if (!high_score_bench(frames))
        return 1;
    app_shutdown(app);
    return 0;
}
