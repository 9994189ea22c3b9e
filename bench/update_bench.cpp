// One frame of play (screen_update with the figure running, nothing drawn)
// with a given number of live obstacles, as a share of a 60 Hz frame.
//
// The obstacles stand in a grid right of the figure, every kind in turn, so
// that they neither touch one another nor reach the figure while they are
// measured; every 60 frames the grid is laid out afresh. The render queue
// is emptied after every frame, as the redraw does.
#include <allegro5/allegro.h>
#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "core/app.h"
#include "core/entity.h"
#include "core/render_queue.h"
#include "play/obstacles.h"
#include "play/physics.h"
#include "play/player.h"
#include "play/scene.h"
#include "play/screen_logic.h"

namespace {

constexpr double FRAME_SECONDS = 1.0 / 60.0;
constexpr int FRAMES_PER_LAYOUT = 60;
constexpr int GRID_ROWS = 7;
constexpr float GRID_LEFT = 300;
constexpr float GRID_TOP = 20;
constexpr float GRID_STEP = 70;

const char* const KINDS[] = {"AMEAN", "BRICK_WALL", "CLAMP", "STEEL_WALL", "FLYING_FIST", "SPIKES", "RAW", "PLANT"};

// The application, the scene, the physics world and a figure that has
// settled and runs; made once.
bool play_world_ready()
{
    static int state = 0; // 0 not tried, 1 ready, 2 failed
    if (state != 0)
        return state == 1;
    state = 2;
    static App record{};
    app_libraries_start("update_bench");
    if (chdir(KESTOVAR_DATA_DIR) != 0)
        return false;
    app = &record;
    if (!app_init() || !scene_create() || !physics_world_create() || !game_entities_create())
        return false;
    al_stop_timer(app->timer);
    app->playing = true;
    for (int i = 0; i < 600 && !run_started; ++i) {
        screen_update();
        render_queue_free(render_queue);
    }
    if (!run_started)
        return false;
    state = 1;
    return true;
}

void obstacles_lay_out(int count)
{
    obstacles_destroy_all();
    for (int i = 0; i < count; ++i) {
        Entity* e = obstacle_spawn(KINDS[i % 8]);
        if (e == nullptr)
            continue;
        e->x = GRID_LEFT + GRID_STEP * (float)(i / GRID_ROWS);
        e->y = GRID_TOP + GRID_STEP * (float)(i % GRID_ROWS);
        cpBody* body = cpShapeGetBody(e->shape);
        cpBodySetPosition(body, cpv(e->x + e->frame->width / 2, e->y + e->frame->height / 2));
        cpSpaceReindexShapesForBody(physics_get_space(), body);
    }
}

int obstacles_live()
{
    int total = 0;
    for (int c : obstacle_counts)
        total += c;
    return total;
}

void BM_PlayFrame(benchmark::State& state)
{
    if (!play_world_ready()) {
        state.SkipWithError("no play world (is there a display?)");
        return;
    }
    const int count = (int)state.range(0);
    obstacles_lay_out(count);
    int frames = 0;
    double seconds = 0;
    long live = 0;
    for (auto _ : state) {
        if (frames == FRAMES_PER_LAYOUT) {
            obstacles_lay_out(count);
            frames = 0;
        }
        lives = 3; // hits of the laser or of a clamp must not end the game
        auto start = std::chrono::steady_clock::now();
        screen_update();
        auto end = std::chrono::steady_clock::now();
        double s = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(s);
        seconds += s;
        live += obstacles_live();
        render_queue_free(render_queue);
        ++frames;
    }
    double per_frame = seconds / (double)state.iterations();
    state.counters["live_obstacles"] = (double)live / (double)state.iterations();
    state.counters["share_of_60Hz_frame_pct"] = per_frame / FRAME_SECONDS * 100.0;
    obstacles_destroy_all();
}

} // namespace

BENCHMARK(BM_PlayFrame)->Arg(0)->Arg(10)->Arg(50)->Arg(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
