#include "play/behaviours.h"

#include <chipmunk/chipmunk.h>

#include "core/entity.h"
#include "core/input.h"
#include "core/render_queue.h"
#include "play/obstacle_kinds.h"
#include "play/obstacles.h"
#include "play/physics.h"
#include "play/player.h"
#include "play/screen_logic.h"

static void queue_frame(const BitmapEntry* frame, float x, float y)
{
    if (frame != nullptr)
        render_queue_push(frame->bitmap, x, y, 0, opaque_white(), nullptr);
}

static BitmapEntry* frame_named(Entity* entity, const char* name)
{
    return frame_list_find(&entity->frames, name);
}

// The velocity of the next step, set anew every update.
static void obstacle_set_velocity(Entity* entity, float dy)
{
    cpBodySetVelocity(cpShapeGetBody(entity->shape), cpv(-OBSTACLE_SPEED, dy));
}

// The current frame, drawn where the last update left the entity.
static void obstacle_queue(Entity* entity)
{
    queue_frame(entity->frame, entity->x, entity->y);
}

// The entity placed with its current frame centred on the body.
static void obstacle_place(Entity* entity)
{
    cpVect p = cpBodyGetPosition(cpShapeGetBody(entity->shape));
    entity->x = (float)p.x - entity->frame->width / 2;
    entity->y = (float)p.y - entity->frame->height / 2;
}

// Gone once its frame lies wholly left of the screen. True when the obstacle
// was removed.
static bool obstacle_leave_if_off_screen(Entity* entity)
{
    if (entity->x + entity->frame->width > 0)
        return false;
    obstacle_destroy(entity);
    return true;
}

// The kinds that only move.
static void obstacle_plain_update(Entity* entity)
{
    obstacle_set_velocity(entity, 0);
    obstacle_queue(entity);
    obstacle_place(entity);
    obstacle_leave_if_off_screen(entity);
}

void amean_update(Entity* entity)
{
    obstacle_set_velocity(entity, 0);

    // A 29-update cycle: 1, 2, 3 and 2 again, seven updates each but the
    // last, which holds for eight.
    int n = ++entity->counter;
    const char* frame = nullptr;
    if (n >= 1 && n <= 6)
        frame = "AMEAN_1";
    else if ((n >= 8 && n <= 13) || (n >= 22 && n <= 27))
        frame = "AMEAN_2";
    else if (n >= 15 && n <= 20)
        frame = "AMEAN_3";
    else if (n >= 29)
        entity->counter = 0;
    if (frame != nullptr)
        entity->frame = frame_named(entity, frame);

    obstacle_queue(entity);
    obstacle_place(entity);
    obstacle_leave_if_off_screen(entity);
}

void brick_wall_update(Entity* entity)
{
    obstacle_set_velocity(entity, 0);
    obstacle_queue(entity);
    obstacle_place(entity);

    // A press of this update (or of the pause screen before it) waits here;
    // the pointer is taken where it is now, on the logical screen, where the
    // cursor is drawn.
    if (entity->flags & BRICK_WALL_CLICKED) {
        float px, py;
        mouse_pointer_logical(&px, &py);
        if (bitmap_entry_contains(entity->frame, entity->x, entity->y, px, py)) {
            obstacle_destroy(entity);
            score += BRICK_WALL_POINTS;
            return;
        }
        entity_clear_flags(entity, BRICK_WALL_CLICKED);
    }

    obstacle_leave_if_off_screen(entity);
}

void clamp_update(Entity* entity)
{
    BitmapEntry* arm = frame_named(entity, "ARM");
    float dy = 0;
    if (entity->x <= OBSTACLE_TRIGGER_X && entity->y + entity->frame->height < CLAMP_STOP_BOTTOM)
        dy = CLAMP_DROP_SPEED;
    obstacle_set_velocity(entity, dy);

    if (entity->flags & CLAMP_CLOSED)
        entity->frame = frame_named(entity, "CLAMP_CLOSE");

    obstacle_queue(entity);
    // The clamp hangs from two arm segments stacked on it.
    if (arm != nullptr) {
        queue_frame(arm, entity->x, entity->y - arm->height);
        queue_frame(arm, entity->x, entity->y - 2 * arm->height);
    }
    obstacle_place(entity);
    obstacle_leave_if_off_screen(entity);
}

void steel_wall_update(Entity* entity)
{
    obstacle_plain_update(entity);
}

void flying_fist_update(Entity* entity)
{
    obstacle_plain_update(entity);
}

void spikes_update(Entity* entity)
{
    obstacle_plain_update(entity);
}

// One update of a laser in flight: it starts at the RAW's left edge and
// gains 5 pixels per update on it; only its top-left point meets the figure.
static void raw_laser_update(Entity* entity)
{
    int lx = (int)(entity->x - (float)(LASER_STEP * entity->counter));
    int ly = (int)(entity->y + (float)LASER_OFFSET_Y);
    BitmapEntry* laser = frame_named(entity, "LAZER");
    entity->counter += 1;

    float laser_width = laser != nullptr ? laser->width : 0;
    // The RAW shows its firing frame until the whole laser has left it.
    if (entity->x >= (float)lx + laser_width)
        entity->frame = frame_named(entity, "RAW_1");
    else
        entity->frame = frame_named(entity, "RAW_2");

    if ((float)lx + laser_width <= 0) {
        entity->counter = 0;
        entity_clear_flags(entity, RAW_FIRING);
    }

    Entity* player = entity_find("STICKMAN");
    if (player != nullptr && !(player->flags & (PLAYER_DEAD | PLAYER_BLINK)) &&
        bitmap_entry_contains(player->frame, player->x, player->y, (float)lx, (float)ly)) {
        lives -= 1;
        entity_set_flags(player, PLAYER_DEAD);
        entity->counter = 0;
        entity_clear_flags(entity, RAW_FIRING);
    }

    queue_frame(laser, (float)lx, (float)ly);
}

void raw_update(Entity* entity)
{
    obstacle_set_velocity(entity, 0);
    if (entity->x >= RAW_FIRE_MIN_X && entity->x <= RAW_FIRE_MAX_X)
        entity_set_flags(entity, RAW_FIRING);
    obstacle_queue(entity);
    if (entity->flags & RAW_FIRING)
        raw_laser_update(entity);
    obstacle_place(entity);
    obstacle_leave_if_off_screen(entity);
}

void plant_update(Entity* entity)
{
    BitmapEntry* stem = frame_named(entity, "STEM");
    bool risen = false;
    float dy = 0;
    if (entity->x <= OBSTACLE_TRIGGER_X) {
        if (entity->y + entity->frame->height <= PLANT_STOP_BOTTOM)
            risen = true;
        else
            dy = -PLANT_RISE_SPEED;
    }
    obstacle_set_velocity(entity, dy);
    if (risen)
        entity->frame = frame_named(entity, "PLANT_1");

    obstacle_queue(entity);
    // The stem grows out of the ground below the plant; the ground, queued
    // later, covers what is below its top.
    queue_frame(stem, entity->x, entity->y + entity->frame->height);
    obstacle_place(entity);
    obstacle_leave_if_off_screen(entity);
}

void shape_update_dispatch(cpShape* shape, void* data)
{
    (void)data;
    if (shape == nullptr || cpShapeGetBody(shape) == nullptr || cpShapeGetUserData(shape) == nullptr)
        return;
    // The collision type tells the figure's box from an obstacle's: the
    // figure's user data is its name, an obstacle's its Entity.
    switch ((int)cpShapeGetCollisionType(shape)) {
    case COLLISION_PLAYER:
        player_update();
        return;
    case COLLISION_OBSTACLE: {
        Entity* entity = static_cast<Entity*>(cpShapeGetUserData(shape));
        const ObstacleKind* kind = obstacle_kind_of(shape);
        if (kind != nullptr && entity->frame != nullptr && entity->shape == shape)
            kind->update(entity);
        return;
    }
    default:
        return;
    }
}
