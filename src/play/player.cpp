#include "play/player.h"

#include <allegro5/allegro.h>
#include <chipmunk/chipmunk.h>

#include <iterator>

#include "core/entity.h"
#include "core/render_queue.h"
#include "play/physics.h"

bool run_started = false;

// The figure's own action state, kept between its updates.
struct PlayerActions {
    bool sliding;  // a slide is under way, up to and not including its last update
    bool airborne; // a jump has been launched and has not landed
    int blink_counter;
    int death_counter;
    int attack_counter;
    int slide_counter;
};

static PlayerActions actions = {};

// The figure's name doubles as its box's user data, so the collision
// callbacks and the visit of the shapes can tell the figure apart.
static const char* const PLAYER_NAME = "STICKMAN";

static const char* const PLAYER_FRAMES[] = {
    "STICKFIGURE_ATTACK_RUN", "STICKFIGURE_ATTACK_JUMP", "STICKFIGURE_ATTACK_SLIDE", "STICKFIGURE_DEAD",
    "STICKFIGURE_LIVES",      "STICKFIGURE_MOVE_1",      "STICKFIGURE_MOVE_2",       "STICKFIGURE_SLIDE",
};

static constexpr float PLAYER_START_X = 50;
static constexpr float PLAYER_START_Y = 150;
// Given like every moving entity's, never used by the figure.
static constexpr float PLAYER_SPEED = 3;
static constexpr float PLAYER_MASS = 60;
static constexpr float PLAYER_JUMP_IMPULSE = 350;
// Bouncy while it drops in, hardly at all once it has settled.
static constexpr float DROP_ELASTICITY = 1.0f;
static constexpr float DROP_FRICTION = 0.85f;
static constexpr float RUN_ELASTICITY = 0.1f;
static constexpr float RUN_FRICTION = 0.9f;
// Updates on the ground (not necessarily in a row) before the run starts.
static constexpr int SETTLE_UPDATES = 20;

// The run cycle: the first running frame, then the second, over and over.
static constexpr int RUN_MOVE_1_UPDATES = 5;
static constexpr int RUN_MOVE_2_UPDATES = 6;
static constexpr int RUN_CYCLE_UPDATES = RUN_MOVE_1_UPDATES + RUN_MOVE_2_UPDATES;

static constexpr int SLIDE_UPDATES = 66;
static constexpr int ATTACK_UPDATES = 45;
static constexpr int DEATH_UPDATES = 60;

// The blink: four flashes, each opaque for a while and then translucent.
static constexpr int BLINK_FLASHES = 4;
static constexpr int BLINK_FLASH_UPDATES = 30;
static constexpr int BLINK_OPAQUE_UPDATES = 14;
static constexpr int BLINK_UPDATES = BLINK_FLASHES * BLINK_FLASH_UPDATES;
static constexpr unsigned char BLINK_ALPHA = 105;

// How much lower than its place a frame is drawn.
static constexpr float SLIDE_DRAW_DROP = 15;
static constexpr float ATTACK_SLIDE_DRAW_DROP = 20;

// A living figure on the ground is held at x 70 unless its body sits in
// [50, 51); a death ends with the figure back at x 70.
static constexpr int PIN_KEEP_X = 50;
static constexpr float PIN_X = 70;

// The cloud, made with the figure at the start of a game.
static constexpr float CLOUD_START_X = 263;
static constexpr float CLOUD_START_Y = 225;
static constexpr float CLOUD_SPEED = 3;

void player_run_reset()
{
    run_started = false;
}

void player_reset()
{
    player_run_reset();
    actions = PlayerActions{};
}

bool game_entities_create()
{
    actions = PlayerActions{};

    Entity* player = entity_create(PLAYER_NAME, PLAYER_FRAMES, (int)std::size(PLAYER_FRAMES), nullptr, nullptr,
                                   nullptr, 0, "STICKFIGURE_MOVE_1", PLAYER_START_X, PLAYER_START_Y, PLAYER_SPEED,
                                   PLAYER_JUMP_IMPULSE, 0, ENTITY_CREATED, true);
    if (player == nullptr)
        return false;
    if (physics_attach(player, PLAYER_MASS, DROP_ELASTICITY, DROP_FRICTION, COLLISION_PLAYER,
                       (void*)PLAYER_NAME) == nullptr) {
        entity_destroy(player);
        return false;
    }

    static const char* const cloud_frames[] = {"CLOUD"};
    return entity_create("CLOUD", cloud_frames, 1, nullptr, nullptr, nullptr, 0, "CLOUD", CLOUD_START_X,
                         CLOUD_START_Y, CLOUD_SPEED, 0, 0, ENTITY_CREATED, true) != nullptr;
}

// What one update of the figure works with: the figure, its body, its first
// running frame, whether it stands on the ground, and how its frame is to be
// drawn.
struct PlayerUpdate {
    Entity* player;
    cpBody* body;
    BitmapEntry* move_1;
    bool on_ground;
    float dy;
    ALLEGRO_COLOR tint;
};

static void player_show(PlayerUpdate& u, const char* frame)
{
    u.player->frame = frame_list_find(&u.player->frames, frame);
}

// The start drop: the run starts on the figure's 20th update on the ground,
// and from then on it hardly bounces.
static void player_settle(PlayerUpdate& u)
{
    Entity* player = u.player;
    if (u.on_ground)
        player->counter++;
    player->frame = u.move_1;
    if (player->counter >= SETTLE_UPDATES) {
        player->counter = 0;
        cpShapeSetElasticity(player->shape, RUN_ELASTICITY);
        cpShapeSetFriction(player->shape, RUN_FRICTION);
        run_started = true;
    }
}

// Launches from the ground, or ends the jump once it has landed. The launch
// takes the impulse off the vertical speed and keeps the horizontal one.
static void player_jump(PlayerUpdate& u)
{
    if (u.on_ground && actions.airborne) {
        entity_clear_flags(u.player, PLAYER_JUMP);
        actions.airborne = false;
    } else if (u.on_ground) {
        cpVect v = cpBodyGetVelocity(u.body);
        cpBodySetVelocity(u.body, cpv(v.x, v.y - u.player->jump_impulse));
        actions.airborne = true;
    }
    u.player->frame = u.move_1;
}

static void player_slide(PlayerUpdate& u)
{
    actions.sliding = true;
    if (++actions.slide_counter >= SLIDE_UPDATES) {
        actions.sliding = false;
        entity_clear_flags(u.player, PLAYER_SLIDE);
        actions.slide_counter = 0;
    }
    player_show(u, "STICKFIGURE_SLIDE");
    u.dy = SLIDE_DRAW_DROP;
}

// Each half of the cycle sets its frame on all but its last update, so a
// frame another step chose lingers one update when the cycle's count is
// 5, 10 or 11.
static void player_run_cycle(PlayerUpdate& u)
{
    int n = ++u.player->counter;
    if (n < RUN_MOVE_1_UPDATES)
        u.player->frame = u.move_1;
    else if (n > RUN_MOVE_1_UPDATES && n < RUN_CYCLE_UPDATES - 1)
        player_show(u, "STICKFIGURE_MOVE_2");
    else if (n >= RUN_CYCLE_UPDATES)
        u.player->counter = 0;
}

// One movement per update: the start drop until the run has started, then a
// jump (a jump waits for a slide to end), a slide, or the run cycle.
static void player_move(PlayerUpdate& u)
{
    int flags = u.player->flags;
    if (!run_started)
        player_settle(u);
    else if ((flags & PLAYER_JUMP) && !actions.sliding)
        player_jump(u);
    else if (flags & PLAYER_SLIDE)
        player_slide(u);
    else
        player_run_cycle(u);
}

// An attack shows over the movement's frame, still on its last update.
static void player_attack_frame(PlayerUpdate& u)
{
    if (!(u.player->flags & PLAYER_ATTACK))
        return;
    if (++actions.attack_counter >= ATTACK_UPDATES) {
        entity_clear_flags(u.player, PLAYER_ATTACK);
        actions.attack_counter = 0;
    }
    if (actions.airborne) {
        player_show(u, "STICKFIGURE_ATTACK_JUMP");
    } else if (actions.sliding) {
        player_show(u, "STICKFIGURE_ATTACK_SLIDE");
        u.dy = ATTACK_SLIDE_DRAW_DROP;
    } else {
        player_show(u, "STICKFIGURE_ATTACK_RUN");
    }
}

// Over after a second, or as soon as the dead figure has been pushed wholly
// off the left edge; it comes back at x 70, at rest, and starts to blink.
static void player_death(PlayerUpdate& u)
{
    Entity* player = u.player;
    if (!(player->flags & PLAYER_DEAD))
        return;
    actions.death_counter++;
    player_show(u, "STICKFIGURE_DEAD");
    if (player->frame->width + player->x <= 0 || actions.death_counter >= DEATH_UPDATES) {
        entity_clear_flags(player, PLAYER_DEAD);
        entity_set_flags(player, PLAYER_BLINK);
        cpBodySetPosition(u.body, cpv(PIN_X, cpBodyGetPosition(u.body).y));
        cpBodySetVelocity(u.body, cpvzero);
        actions.death_counter = 0;
    }
}

static void player_blink(PlayerUpdate& u)
{
    if (!(u.player->flags & PLAYER_BLINK))
        return;
    int c = actions.blink_counter++;
    if (c % BLINK_FLASH_UPDATES >= BLINK_OPAQUE_UPDATES)
        u.tint = al_map_rgba(255, 255, 255, BLINK_ALPHA);
    if (actions.blink_counter >= BLINK_UPDATES) {
        actions.blink_counter = 0;
        entity_clear_flags(u.player, PLAYER_BLINK);
    }
}

static void player_pin(PlayerUpdate& u)
{
    cpVect p = cpBodyGetPosition(u.body);
    if ((int)p.x != PIN_KEEP_X && run_started && u.on_ground && !(u.player->flags & PLAYER_DEAD))
        cpBodySetPosition(u.body, cpv(PIN_X, p.y));
}

// The frame is drawn where the last update left the figure, one update
// behind its body; then the figure catches up with the body.
static void player_queue(PlayerUpdate& u)
{
    Entity* player = u.player;
    render_queue_push(player->frame->bitmap, player->x, player->y + u.dy, 0, u.tint, nullptr);
    cpVect p = cpBodyGetPosition(u.body);
    player->x = (float)(p.x - player->frame->width / 2);
    player->y = (float)(p.y - player->frame->height / 2);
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
    cpBody* body = cpShapeGetBody(player->shape);

    // The box keeps the size of the first running frame whatever is shown;
    // the figure stands when the box's bottom is on or below the floor line.
    float h = move_1->height;
    float top = (float)(cpBodyGetPosition(body).y - h / 2);
    PlayerUpdate u = {player, body, move_1, top + h >= ground->y, 0, opaque_white()};

    player_move(u);
    player_attack_frame(u);
    player_death(u);
    player_blink(u);
    player_pin(u);
    player_queue(u);
}
