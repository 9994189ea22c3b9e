// A clean play world for the play tests: the scene loaded once, a fresh
// physics space per test, no figure, cloud or obstacle, an empty render
// queue and the game state at its start values.
#pragma once

#include <allegro5/allegro.h>
#include <chipmunk/chipmunk.h>

#include <vector>

#include "core/app.h"
#include "core/entity.h"
#include "core/render_queue.h"
#include "play/hud.h"
#include "play/obstacles.h"
#include "play/physics.h"
#include "play/player.h"
#include "play/scene.h"
#include "play/scenery.h"
#include "play/screen_logic.h"
#include "support/test_support.h"

// Removes and frees every shape and body of a space, then the space.
inline void test_space_free(cpSpace* space)
{
    if (space == nullptr)
        return;
    std::vector<cpShape*> shapes;
    std::vector<cpBody*> bodies;
    cpSpaceEachShape(
        space, [](cpShape* s, void* out) { static_cast<std::vector<cpShape*>*>(out)->push_back(s); }, &shapes);
    cpSpaceEachBody(
        space, [](cpBody* b, void* out) { static_cast<std::vector<cpBody*>*>(out)->push_back(b); }, &bodies);
    for (cpShape* s : shapes) {
        cpSpaceRemoveShape(space, s);
        cpShapeFree(s);
    }
    for (cpBody* b : bodies) {
        cpSpaceRemoveBody(space, b);
        cpBodyFree(b);
    }
    cpSpaceFree(space);
}

inline void test_render_queue_clear()
{
    render_queue_free(render_queue_head());
}

// Takes the figure, the cloud and every obstacle away, builds a new space
// and puts the game state back. False when the scene could not be loaded.
inline bool test_play_world_fresh()
{
    if (!test_scene())
        return false;
    Entity* player = entity_find("STICKMAN");
    if (player != nullptr) {
        physics_detach(player);
        entity_destroy(player);
    }
    while (entity_find("CLOUD") != nullptr)
        entity_remove_by_name("CLOUD");
    spawner_reset();
    test_render_queue_clear();

    App* a = app_get();
    app_screen_flags_reset(a);
    player_reset();
    score_lives_reset();
    hud_reset();
    scenery_reset();

    // The floor is laid on the ground, which is back at its place by now.
    test_space_free(physics_get_space());
    physics_set_space(nullptr);
    return physics_world_create();
}

// One queued request, copied out of the render queue.
struct QueuedDraw {
    ALLEGRO_BITMAP* bitmap;
    float x;
    float y;
    int draw_flags;
    ALLEGRO_COLOR tint;
    DrawCallback draw;
};

inline std::vector<QueuedDraw> test_queued_draws()
{
    std::vector<QueuedDraw> out;
    for (RenderRequest* r = render_queue_head(); r != nullptr; r = r->next)
        out.push_back({r->bitmap, r->x, r->y, r->draw_flags, r->tint, r->draw});
    return out;
}

inline bool test_color_is(ALLEGRO_COLOR c, int r, int g, int b, int a)
{
    unsigned char cr, cg, cb, ca;
    al_unmap_rgba(c, &cr, &cg, &cb, &ca);
    return cr == r && cg == g && cb == b && ca == a;
}

// The bitmap of a frame of an entity.
inline ALLEGRO_BITMAP* test_frame_bitmap(Entity* entity, const char* frame)
{
    BitmapEntry* f = entity != nullptr ? frame_list_find(&entity->frames, frame) : nullptr;
    return f != nullptr ? f->bitmap : nullptr;
}
