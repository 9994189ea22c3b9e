#include "play/player.h"

#include <allegro5/allegro.h>
#include <chipmunk/chipmunk.h>

#include "core/entity.h"
#include "core/render_queue.h"
#include "play/physics.h"

bool run_started = false;

// The figure's own action state; game_entities_create starts it afresh.
static bool sliding = false;
static bool airborne = false;
static int blink_counter = 0;
static int death_counter = 0;
static int attack_counter = 0;
static int slide_counter = 0;

// The figure's name doubles as its box's user data, so the collision
// callbacks and the visit of the shapes can tell the figure apart.
static const char* const PLAYER_NAME = "STICKMAN";

static const char* const PLAYER_FRAMES[] = {
    "STICKFIGURE_ATTACK_RUN", "STICKFIGURE_ATTACK_JUMP", "STICKFIGURE_ATTACK_SLIDE", "STICKFIGURE_DEAD",
    "STICKFIGURE_LIVES",      "STICKFIGURE_MOVE_1",      "STICKFIGURE_MOVE_2",       "STICKFIGURE_SLIDE",
};

static constexpr float PLAYER_START_X = 50;
static constexpr float PLAYER_START_Y = 150;
static constexpr float PLAYER_MASS = 60;
static constexpr float PLAYER_JUMP_IMPULSE = 350;
// Bouncy while it drops in, hardly at all once it has settled.
static constexpr float DROP_ELASTICITY = 1.0f;
static constexpr float DROP_FRICTION = 0.85f;
static constexpr float RUN_ELASTICITY = 0.1f;
static constexpr float RUN_FRICTION = 0.9f;
static constexpr int SETTLE_UPDATES = 20;
static constexpr int SLIDE_UPDATES = 66;
static constexpr int ATTACK_UPDATES = 45;
static constexpr int DEATH_UPDATES = 60;
static constexpr int BLINK_UPDATES = 120;
static constexpr float SLIDE_DRAW_DROP = 15;
static constexpr float ATTACK_SLIDE_DRAW_DROP = 20;
// A living figure on the ground is held at x 70 unless its body sits in
// [50, 51).
static constexpr int PIN_KEEP_X = 50;
static constexpr float PIN_X = 70;

bool game_entities_create()
{
    sliding = false;
    airborne = false;
    blink_counter = 0;
    death_counter = 0;
    attack_counter = 0;
    slide_counter = 0;

    Entity* player = entity_create(PLAYER_NAME, PLAYER_FRAMES, 8, nullptr, nullptr, nullptr, 0,
                                   "STICKFIGURE_MOVE_1", PLAYER_START_X, PLAYER_START_Y, 3, PLAYER_JUMP_IMPULSE, 0,
                                   ENTITY_CREATED, true);
    if (player == nullptr)
        return false;
    if (physics_attach(player, PLAYER_MASS, DROP_ELASTICITY, DROP_FRICTION, COLLISION_PLAYER,
                       (void*)PLAYER_NAME) == nullptr) {
        entity_destroy(player);
        return false;
    }

    static const char* const cloud_frames[] = {"CLOUD"};
    return entity_create("CLOUD", cloud_frames, 1, nullptr, nullptr, nullptr, 0, "CLOUD", 263, 225, 3, 0, 0,
                         ENTITY_CREATED, true) != nullptr;
}

// True when the first value of the blink lies in one of its translucent
// windows.
static bool blink_translucent(int c)
{
    return (c >= 14 && c <= 29) || (c >= 44 && c <= 59) || (c >= 74 && c <= 89) || (c >= 104 && c <= 119);
}

void player_update()
{
    Entity* player = entity_find(PLAYER_NAME);
    Entity* ground = entity_find("GROUND");
    if (player == nullptr || ground == nullptr || player->shape == nullptr)
        return;
    BitmapEntry* move_1 = frame_list_find(&player->frames, "STICKFIGURE_MOVE_1");
    if (move_1 == nullptr)
        return;
    cpShape* shape = player->shape;
    cpBody* body = cpShapeGetBody(shape);

    // The box keeps the size of the first running frame whatever is shown.
    float h = move_1->height;
    float top = (float)(cpBodyGetPosition(body).y - h / 2);
    bool on_ground = top + h >= ground->y;

    ALLEGRO_COLOR tint = al_map_rgba(255, 255, 255, 255);
    float dy = 0;

    if (!run_started) {
        // The start drop: settle on the 20th update on the ground.
        if (on_ground)
            player->counter++;
        player->frame = move_1;
        if (player->counter > SETTLE_UPDATES - 1) {
            player->counter = 0;
            cpShapeSetElasticity(shape, RUN_ELASTICITY);
            cpShapeSetFriction(shape, RUN_FRICTION);
            run_started = true;
        }
    } else if ((player->flags & PLAYER_JUMP) && !sliding) {
        if (on_ground && airborne) {
            entity_clear_flags(player, PLAYER_JUMP);
            airborne = false;
        } else if (on_ground) {
            // The launch takes the impulse off the vertical speed and keeps
            // the horizontal one.
            cpVect v = cpBodyGetVelocity(body);
            cpBodySetVelocity(body, cpv(v.x, v.y - player->jump_impulse));
            airborne = true;
        }
        player->frame = move_1;
    } else if (player->flags & PLAYER_SLIDE) {
        sliding = true;
        slide_counter++;
        if (slide_counter > SLIDE_UPDATES - 1) {
            sliding = false;
            entity_clear_flags(player, PLAYER_SLIDE);
            slide_counter = 0;
        }
        player->frame = frame_list_find(&player->frames, "STICKFIGURE_SLIDE");
        dy = SLIDE_DRAW_DROP;
    } else {
        // The run cycle: five updates of the first frame, six of the second.
        int n = ++player->counter;
        if (n <= 4)
            player->frame = move_1;
        else if (n >= 6 && n <= 9)
            player->frame = frame_list_find(&player->frames, "STICKFIGURE_MOVE_2");
        else if (n >= 11)
            player->counter = 0;
    }

    if (player->flags & PLAYER_ATTACK) {
        attack_counter++;
        if (attack_counter > ATTACK_UPDATES - 1) {
            entity_clear_flags(player, PLAYER_ATTACK);
            attack_counter = 0;
        }
        if (airborne) {
            player->frame = frame_list_find(&player->frames, "STICKFIGURE_ATTACK_JUMP");
        } else if (sliding) {
            player->frame = frame_list_find(&player->frames, "STICKFIGURE_ATTACK_SLIDE");
            dy = ATTACK_SLIDE_DRAW_DROP;
        } else {
            player->frame = frame_list_find(&player->frames, "STICKFIGURE_ATTACK_RUN");
        }
    }

    if (player->flags & PLAYER_DEAD) {
        death_counter++;
        player->frame = frame_list_find(&player->frames, "STICKFIGURE_DEAD");
        // Over after a second, or as soon as the dead figure has been pushed
        // wholly off the left edge; it comes back at x 70, at rest.
        if (player->frame->width + player->x <= 0 || death_counter > DEATH_UPDATES - 1) {
            entity_clear_flags(player, PLAYER_DEAD);
            entity_set_flags(player, PLAYER_BLINK);
            cpBodySetPosition(body, cpv(PIN_X, cpBodyGetPosition(body).y));
            cpBodySetVelocity(body, cpvzero);
            death_counter = 0;
        }
    }

    if (player->flags & PLAYER_BLINK) {
        int c = blink_counter++;
        if (blink_translucent(c))
            tint = al_map_rgba(255, 255, 255, 105);
        if (blink_counter > BLINK_UPDATES - 1) {
            blink_counter = 0;
            entity_clear_flags(player, PLAYER_BLINK);
        }
    }

    cpVect p = cpBodyGetPosition(body);
    if ((int)p.x != PIN_KEEP_X && run_started && on_ground && !(player->flags & PLAYER_DEAD))
        cpBodySetPosition(body, cpv(PIN_X, p.y));

    // Drawn where the last update left it: one update behind the body.
    render_queue_push(player->frame->bitmap, player->x, player->y + dy, 0, tint, nullptr);

    p = cpBodyGetPosition(body);
    player->x = (float)(p.x - player->frame->width / 2);
    player->y = (float)(p.y - player->frame->height / 2);
}
