#include "play/screen_logic.h"

#include <allegro5/allegro.h>
#include <chipmunk/chipmunk.h>

#include "core/app.h"
#include "core/entity.h"
#include "core/render_queue.h"
#include "play/behaviours.h"
#include "play/collisions.h"
#include "play/hud.h"
#include "play/obstacles.h"
#include "play/physics.h"
#include "play/player.h"
#include "play/scenery.h"
#include "scores/high_score_screen.h"
#include "ui/game_over_screen.h"
#include "ui/how_to_play_screen.h"
#include "ui/options_screen.h"
#include "ui/pause_screen.h"

static constexpr int START_LIVES = 3;

int lives = START_LIVES;
int score = 0;

// One physics step per update, whatever the timer's rate.
static constexpr double PLAY_TIME_STEP = 1.0 / 60.0;
static constexpr float SCORE_TEXT_X = 0;
static constexpr float TIME_TEXT_X = 290;

void background_queue()
{
    Entity* background = entity_find("BACKGROUND");
    if (background == nullptr || background->frame == nullptr)
        return;
    render_queue_push(background->frame->bitmap, background->x, background->y, 0, opaque_white(),
                      nullptr);
}

// The boundary sits on the static body; only the figure and the obstacles
// have anything to do after a step.
static void moving_shape_visit(cpShape* shape, void* data)
{
    cpBody* body = cpShapeGetBody(shape);
    if (body == nullptr || cpBodyGetType(body) == CP_BODY_TYPE_STATIC)
        return;
    shape_update_dispatch(shape, data);
}

static void play_frame()
{
    cpSpace* space = physics_get_space();
    collision_handlers_register(space);
    obstacle_spawner_update();
    cloud_update();
    if (space != nullptr) {
        cpSpaceStep(space, PLAY_TIME_STEP);
        cpSpaceEachShape(space, moving_shape_visit, nullptr);
    }
    ground_update();
    hud_queue_lives();
    hud_queue_texts(SCORE_TEXT_X, 0, TIME_TEXT_X, 0);
}

void screen_update()
{
    App* a = app_get();
    background_queue();

    if (a->playing && a->paused) {
        pause_screen_show(lives);
        return;
    }
    if (lives <= 0) {
        game_over_screen_show();
        return;
    }
    if (a->playing) {
        play_frame();
        return;
    }
    if (a->in_options) {
        options_screen_show();
    } else if (a->in_how_to_play) {
        how_to_play_screen_show();
    } else if (a->in_high_score) {
        high_score_screen_show();
    }
    // Otherwise the main menu is showing: its buttons look after themselves.
}

void score_lives_reset()
{
    lives = START_LIVES;
    score = 0;
}

void game_reset()
{
    Entity* player = entity_find("STICKMAN");

    // The figure and the obstacles stop meeting until the next game's first
    // frame of play registers the pair again.
    collision_handler_player_obstacle_remove(physics_get_space());

    if (player != nullptr) {
        physics_detach(player);
        entity_destroy(player);
    }
    entity_remove_by_name("CLOUD");
    ground_reset();
    obstacles_destroy_all();

    app_get()->playing = false;
    player_run_reset();
    score_lives_reset();
    hud_clock_reset();
}
