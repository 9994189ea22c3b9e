#include "support/test_support.h"

#include <allegro5/allegro.h>
#include <physfs.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "core/app.h"
#include "play/scene.h"

void test_libraries_start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    app_libraries_start("tests");
}

std::string test_cwd()
{
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

bool test_chdir(const std::string& dir)
{
    return chdir(dir.c_str()) == 0;
}

// Runs fn; if it has not returned after `seconds`, prints `what` and ends
// the process with a failure instead of letting it wait without end.
template <class Fn>
static void test_with_deadline(int seconds, const char* what, Fn fn)
{
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return done; })) {
            std::fprintf(stderr, "FAIL: %s (no answer after %d s)\n", what, seconds);
            std::fflush(stderr);
            std::_Exit(1);
        }
    });
    fn();
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
}

App* test_app()
{
    static App record{};
    static bool made = false;
    if (made)
        return app;
    made = true;
    test_libraries_start();
    app = &record;
    // The core reaches the game through the same hooks as at start-up.
    app_hooks_install(&game_hooks);
    bool ok = false;
    // Allegro waits, without a limit, for the X server to report the new
    // window mapped before al_create_display returns.
    test_with_deadline(60, "the test window was never mapped by the X server: app_init did not return", [&] {
        test_in_dir(KESTOVAR_DATA_DIR, [&] { ok = app_init(); });
    });
    if (!ok) {
        app = nullptr;
        return nullptr;
    }
    al_stop_timer(app->timer);
    // Tests run in other working directories too (score files in temporary
    // folders): keep the asset folders reachable by their full paths.
    for (const char* dir : {"images", "fonts", "buttons"}) {
        PHYSFS_unmount(dir);
        PHYSFS_mount((std::string(KESTOVAR_DATA_DIR) + "/" + dir).c_str(), nullptr, 1);
    }
    return app;
}

bool test_scene()
{
    static int state = 0; // 0 not tried, 1 loaded, 2 failed
    if (state == 0) {
        if (test_app() == nullptr) {
            state = 2;
        } else {
            bool ok = false;
            test_in_dir(KESTOVAR_DATA_DIR, [&] { ok = scene_create(); });
            state = ok ? 1 : 2;
        }
    }
    return state == 1;
}

void test_returns_within(int seconds, const char* what, const std::function<void()>& fn)
{
    // fn runs on this thread, where the game library's file interface and
    // display are set; a watchdog thread waits for it.
    const std::string name = std::string(what) + " did not return";
    test_with_deadline(seconds, name.c_str(), fn);
}

void test_returns_promptly(const char* what, const std::function<void()>& fn)
{
    test_returns_within(10, what, fn);
}

std::string test_temp_dir(const char* tag)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string("kestovar-") + tag + "-XXXXXX")).string();
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

bool test_pointer_warp(int x, int y)
{
    App* a = test_app();
    if (a == nullptr)
        return false;
    // The game library takes the new place into its mouse state at once,
    // before the X server has moved the pointer; the motion of an earlier
    // warp that its X thread takes after that would put the old place back
    // for a moment. Its warped event comes once the X server's own report of
    // this warp has been taken, after every earlier one.
    ALLEGRO_EVENT_QUEUE* queue = al_create_event_queue();
    if (queue == nullptr)
        return false;
    al_register_event_source(queue, al_get_mouse_event_source());
    bool warped = al_set_mouse_xy(a->display, x, y);
    const double deadline = al_get_time() + TEST_HANG_SECONDS;
    ALLEGRO_EVENT event;
    while (warped && al_get_time() < deadline) {
        if (al_wait_for_event_timed(queue, &event, 0.05) && event.type == ALLEGRO_EVENT_MOUSE_WARPED &&
            event.mouse.x == x && event.mouse.y == y)
            break;
    }
    al_destroy_event_queue(queue);
    if (!warped)
        return false;
    while (al_get_time() < deadline) {
        ALLEGRO_MOUSE_STATE state;
        al_get_mouse_state(&state);
        if (state.x == x && state.y == y)
            return true;
        al_rest(0.01);
    }
    return false;
}

int64_t test_memory_of(const char* field, const std::string& process)
{
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::string(field).size() + 1)) * 1024;
    return -1;
}
