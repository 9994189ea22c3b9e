#include "play/scenery.h"

#include <allegro5/allegro.h>

#include "core/entity.h"
#include "core/main_loop.h"
#include "core/render_queue.h"
#include "play/player.h"
#include "play/random.h"
#include "play/scene.h"

static constexpr int CLOUD_START_DIRECTION = -1;

int cloud_direction = CLOUD_START_DIRECTION;

// The cloud's bottom edge never comes below the top of the ground.
static constexpr float CLOUD_LOWEST_BOTTOM = GROUND_TOP_Y;

static void cloud_turn(Entity* cloud, float h)
{
    int range = (int)(CLOUD_LOWEST_BOTTOM - h);
    // A cloud too tall for the sky keeps to the top.
    cloud->y = (float)random_int(range > 0 ? range : 1);
    cloud_direction = -cloud_direction;
}

void cloud_update()
{
    Entity* cloud = entity_find("CLOUD");
    if (cloud == nullptr || cloud->frame == nullptr)
        return;
    float w = cloud->frame->width;
    float h = cloud->frame->height;

    cloud->x += cloud_direction * cloud->speed;
    // It turns where it is, beyond the edge, and comes back at a new height.
    if (cloud->x + w < 0)
        cloud_turn(cloud, h);
    if (cloud->x > LOGICAL_WIDTH)
        cloud_turn(cloud, h);

    render_queue_push(cloud->frame->bitmap, cloud->x, cloud->y, 0, opaque_white(), nullptr);
}

void ground_update()
{
    Entity* ground = entity_find("GROUND");
    if (ground == nullptr || ground->frame == nullptr)
        return;
    ALLEGRO_BITMAP* tile = ground->frame->bitmap;
    float w = ground->frame->width;

    // Still until the figure has settled.
    if (!run_started) {
        render_queue_push(tile, ground->x, ground->y, 0, opaque_white(), nullptr);
        return;
    }

    ground->x -= ground->speed;
    render_queue_push(tile, ground->x, ground->y, 0, opaque_white(), nullptr);
    render_queue_push(tile, ground->x + w, ground->y, 0, opaque_white(), nullptr);
    if (ground->x + w < 0)
        ground->x = 0;
}

void ground_reset()
{
    Entity* ground = entity_find("GROUND");
    if (ground == nullptr)
        return;
    ground->x = GROUND_START_X;
    ground->y = GROUND_TOP_Y;
}

void scenery_reset()
{
    ground_reset();
    cloud_direction = CLOUD_START_DIRECTION;
}
