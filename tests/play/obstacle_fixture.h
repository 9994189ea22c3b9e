// A play world for the obstacle, behaviour and collision tests: the real
// bitmap registry and fixed entities, the real physics space with its
// boundary, and helpers that put a figure and obstacles where a case needs
// them.
#pragma once

#include <allegro5/allegro.h>
#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/entity.h"
#include "core/list.h"
#include "core/render_queue.h"
#include "play/collisions.h"
#include "play/obstacles.h"
#include "play/physics.h"
#include "play/player.h"
#include "play/screen_logic.h"
#include "support/test_only_hooks.h"
#include "support/test_support.h"

inline constexpr const char* PLAYER_NAME = "STICKMAN";

// The space of the play world, made once per process.
inline cpSpace* play_test_space()
{
    if (!test_scene())
        return nullptr;
    if (physics_get_space() == nullptr)
        physics_world_create();
    return physics_get_space();
}

inline void test_player_remove()
{
    for (Entity* p = entity_find(PLAYER_NAME); p != nullptr; p = entity_find(PLAYER_NAME)) {
        physics_detach(p);
        entity_destroy(p);
    }
}

// The figure with the frames it runs with, at (x, y), settled (elasticity
// 0.1, friction 0.9) and with a body when asked.
inline Entity* test_player_create(float x, float y, bool with_body)
{
    static const char* const frames[] = {"STICKFIGURE_ATTACK_RUN", "STICKFIGURE_ATTACK_JUMP",
                                         "STICKFIGURE_ATTACK_SLIDE", "STICKFIGURE_DEAD",
                                         "STICKFIGURE_LIVES", "STICKFIGURE_MOVE_1",
                                         "STICKFIGURE_MOVE_2", "STICKFIGURE_SLIDE"};
    Entity* p = entity_create(PLAYER_NAME, frames, 8, nullptr, nullptr, nullptr, 0, "STICKFIGURE_MOVE_1", x, y, 3,
                              350, 0, ENTITY_CREATED, true);
    if (p != nullptr && with_body)
        physics_attach(p, 60, 0.1f, 0.9f, COLLISION_PLAYER, const_cast<char*>(PLAYER_NAME));
    return p;
}

inline cpBody* body_of(const Entity* e)
{
    return cpShapeGetBody(e->shape);
}

// Width and height of the entity's box.
inline cpVect box_size(const Entity* e)
{
    cpBB bb = cpShapeCacheBB(e->shape);
    return cpv(bb.r - bb.l, bb.t - bb.b);
}

// Puts the body at rest with its centre at (x, y).
inline void body_put(Entity* e, double x, double y)
{
    cpBodySetPosition(body_of(e), cpv(x, y));
    cpBodySetVelocity(body_of(e), cpvzero);
    cpSpaceReindexShapesForBody(cpShapeGetSpace(e->shape), body_of(e));
}

// Puts the body so that placing the entity on it with its current frame
// gives (x, y), and gives the entity that position as its last one.
inline void entity_put(Entity* e, float x, float y)
{
    cpBodySetPosition(body_of(e), cpv(x + e->frame->width / 2, y + e->frame->height / 2));
    cpBodySetVelocity(body_of(e), cpvzero);
    cpSpaceReindexShapesForBody(cpShapeGetSpace(e->shape), body_of(e));
    e->x = x;
    e->y = y;
}

inline std::string frame_name(const Entity* e)
{
    return e->frame != nullptr && e->frame->name != nullptr ? e->frame->name : "";
}

inline int entities_named(const char* name)
{
    int n = 0;
    clist::for_each(entity_list, [&](Entity* e) { n += std::strcmp(e->name, name) == 0; });
    return n;
}

inline int space_body_count(cpSpace* space)
{
    int n = 0;
    cpSpaceEachBody(space, [](cpBody*, void* data) { ++*static_cast<int*>(data); }, &n);
    return n;
}

// A request of the render queue, by the registry name of its bitmap.
struct QueuedDrawing {
    std::string frame;
    float x;
    float y;
};

inline std::string registry_name_of(ALLEGRO_BITMAP* bitmap)
{
    if (bitmap == nullptr)
        return "";
    BitmapEntry* e = clist::find_if(bitmap_registry, [bitmap](BitmapEntry* b) { return b->bitmap == bitmap; });
    return e != nullptr ? e->name : "?";
}

// Empties the render queue and returns what it held, oldest first.
inline std::vector<QueuedDrawing> queue_take()
{
    std::vector<QueuedDrawing> out;
    for (RenderRequest* r = render_queue; r != nullptr; r = r->next)
        out.push_back({registry_name_of(r->bitmap), r->x, r->y});
    render_queue_free(render_queue);
    return out;
}

// A clean play world for every case: no figure, no obstacles, the spawner
// rolling, an empty render queue, the game values at their start and the
// handlers registered.
class PlayWorld : public ::testing::Test {
protected:
    cpSpace* space = nullptr;

    void SetUp() override
    {
        space = play_test_space();
        ASSERT_NE(space, nullptr) << "no play world: scene or physics set-up failed";
        clean();
        collision_handlers_register(space);
    }

    void TearDown() override
    {
        if (space != nullptr)
            clean();
    }

    void clean()
    {
        spawner_reset();
        test_player_remove();
        render_queue_free(render_queue);
        score_lives_reset();
        player_reset();
    }

    void step()
    {
        cpSpaceStep(space, 1.0 / 60.0);
    }
};
