// The scene's images and fixed entities, the physics world's boundary and
// the glue that gives entities bodies and boxes.
#include <gtest/gtest.h>
#include <physfs.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "play/collisions.h"
#include "scene_test_world.h"

namespace {

// Each test starts from the loaded scene and a fresh space that holds only the four boundary
// segments, with no figure or obstacle.
class ScenePhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test_play_world_fresh()); }
    void TearDown() override { test_render_queue_clear(); }
};

// An entity outside the entity list with one frame of a given size, backed
// by a real bitmap.
struct BoxEntity {
    // Created in the constructor and destroyed in the destructor, after the body is detached.
    ALLEGRO_BITMAP* bitmap = nullptr;
    BitmapEntry frame{};
    Entity entity{};

    BoxEntity(float x, float y, int w, int h)
    {
        bitmap = al_create_bitmap(w, h);
        // The single frame's next and prev both point at itself, the one-entry ring the entity
        // code walks. Because it points at its own member, a BoxEntity must stay where it is made
        // and must not be copied.
        frame = BitmapEntry{"BOX", bitmap, (float)w, (float)h, &frame, &frame};
        entity.name = "BOX";
        entity.frames = &frame;
        entity.frame = &frame;
        entity.x = x;
        entity.y = y;
    }
    ~BoxEntity()
    {
        // Detach first, so the space holds no shape of this entity by the time the bitmap is
        // destroyed.
        physics_detach(&entity);
        al_destroy_bitmap(bitmap);
    }
};

// The lambda captures nothing, so it converts to the plain function pointer the C callback takes;
// the vector comes in through the data pointer.
std::vector<cpShape*> space_shapes(cpSpace* space)
{
    std::vector<cpShape*> shapes;
    cpSpaceEachShape(
        space, [](cpShape* s, void* out) { static_cast<std::vector<cpShape*>*>(out)->push_back(s); }, &shapes);
    return shapes;
}

cpShape* segment_named(cpSpace* space, const char* name)
{
    for (cpShape* s : space_shapes(space)) {
        // Boundary segments carry their name as user data. Shapes with no data are skipped, and
        // the first match wins.
        const char* data = static_cast<const char*>(cpShapeGetUserData(s));
        if (data != nullptr && std::strcmp(data, name) == 0)
            return s;
    }
    return nullptr;
}

} // namespace

TEST_F(ScenePhysicsTest, SceneHoldsTheImageTableInOrderAndTheTwoFixedEntities)
{
    // The exact order the registry must hold, one name per loaded image.
    static const char* const expected[SCENE_IMAGE_COUNT] = {
        "AMEAN_1",       "AMEAN_2",
        "AMEAN_3",       "ARM",
        "BACKGROUND_DAY", "BRICK_WALL",
        "CLAMP_CLOSE",   "CLAMP_OPEN",
        "CLOUD",         "FLYING_FIST",
        "GROUND_BLOCK",  "LAZER",
        "PLANT_1",       "PLANT_2",
        "RAW_1",         "RAW_2",
        "SPIKES",        "STEEL_WALL",
        "STEM",          "STICKFIGURE_ATTACK_RUN",
        "STICKFIGURE_ATTACK_JUMP", "STICKFIGURE_ATTACK_SLIDE",
        "STICKFIGURE_DEAD", "STICKFIGURE_LIVES",
        "STICKFIGURE_MOVE_1", "STICKFIGURE_MOVE_2",
        "STICKFIGURE_SLIDE",
    };
    BitmapEntry* e = bitmap_registry_head();
    // The registry is walked by next from its head, and each entry's width and height must match
    // its bitmap.
    for (int i = 0; i < SCENE_IMAGE_COUNT; ++i, e = e->next) {
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->name, expected[i]) << "entry " << i;
        ASSERT_NE(e->bitmap, nullptr);
        EXPECT_EQ(e->width, (float)al_get_bitmap_width(e->bitmap));
        EXPECT_EQ(e->height, (float)al_get_bitmap_height(e->bitmap));
    }
    // After the last entry the ring returns to the head, so the registry holds no extra entry.
    EXPECT_EQ(e, bitmap_registry_head()) << "the registry holds exactly the table";

    struct Fixed {
        const char* name;
        const char* frame;
        float x, y, speed;
    };
    // The background sits at the origin and does not move; the ground sits at y 510 with speed 3.
    // Each has one frame that shares the registry's bitmap, and neither has a body.
    for (const Fixed& f : {Fixed{"BACKGROUND", "BACKGROUND_DAY", 0, 0, 0}, Fixed{"GROUND", "GROUND_BLOCK", 0, 510, 3}}) {
        Entity* entity = entity_find(f.name);
        ASSERT_NE(entity, nullptr) << f.name;
        ASSERT_NE(entity->frame, nullptr);
        EXPECT_STREQ(entity->frame->name, f.frame);
        EXPECT_EQ(entity->frames->next, entity->frames) << "one frame";
        EXPECT_EQ(entity->frame->bitmap, bitmap_registry_find(f.frame)->bitmap);
        EXPECT_EQ(entity->x, f.x);
        EXPECT_EQ(entity->y, f.y);
        EXPECT_EQ(entity->speed, f.speed);
        EXPECT_EQ(entity->jump_impulse, 0);
        EXPECT_EQ(entity->counter, 0);
        EXPECT_EQ(entity->flags, ENTITY_CREATED);
        EXPECT_EQ(entity->shape, nullptr);
    }
}

TEST_F(ScenePhysicsTest, SceneFailsWithoutItsImagesAndLeavesTheRegistryAlone)
{
    // The images directory is unmounted from PhysicsFS so that no image can be found.
    const std::string images = std::string(KESTOVAR_DATA_DIR) + "/images";
    BitmapEntry* registry = bitmap_registry_head();
    Entity* entities = entity_list_head();
    // The entity list is a ring, so the head's prev is its last entity; that changes if any entity
    // is appended.
    Entity* last = entities->prev;

    ASSERT_NE(PHYSFS_unmount(images.c_str()), 0);
    bool loaded = bitmaps_load_all();
    bool created = scene_create();
    // Mounted again, appended to the search path, before any check, so a failing expectation
    // cannot leave later tests without images.
    PHYSFS_mount(images.c_str(), nullptr, 1);

    EXPECT_FALSE(loaded);
    EXPECT_FALSE(created);
    // A failed load leaves the registry head as it was.
    EXPECT_EQ(bitmap_registry_head(), registry);
    EXPECT_EQ(entity_list_head()->prev, last) << "no entity made";
}

TEST_F(ScenePhysicsTest, WorldHasGravityIterationsAndTheFourBoundarySegments)
{
    cpSpace* space = physics_get_space();
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space, physics_space);
    EXPECT_EQ(cpSpaceGetGravity(space).x, 0);
    // Gravity pulls toward positive y, downward on screen, at 600 pixels per second squared.
    EXPECT_EQ(cpSpaceGetGravity(space).y, 600);
    EXPECT_EQ(cpSpaceGetIterations(space), 10);

    struct Segment {
        const char* name;
        cpVect a, b;
    };
    // The floor runs from x 0 to 1200, 400 past the right wall at 800, so a body beyond the right
    // edge still has ground under it. The walls run from y 600 up to 0.
    const Segment segments[] = {
        {"FLOORSHAPE", cpv(0, 510), cpv(1200, 510)},
        {"LEFTSHAPE", cpv(0, 600), cpv(0, 0)},
        {"RIGHTSHAPE", cpv(800, 600), cpv(800, 0)},
        {"TOPSHAPE", cpv(0, 0), cpv(800, 0)},
    };
    // The fresh space holds exactly these four shapes and nothing else.
    EXPECT_EQ(space_shapes(space).size(), 4u);
    for (const Segment& s : segments) {
        cpShape* shape = segment_named(space, s.name);
        ASSERT_NE(shape, nullptr) << s.name;
        cpBody* body = cpShapeGetBody(shape);
        EXPECT_EQ(cpBodyGetType(body), CP_BODY_TYPE_STATIC) << s.name;
        // Endpoints are converted to world coordinates through their static body, so the check
        // holds whatever offset the body has.
        cpVect a = cpBodyLocalToWorld(body, cpSegmentShapeGetA(shape));
        cpVect b = cpBodyLocalToWorld(body, cpSegmentShapeGetB(shape));
        EXPECT_NEAR(a.x, s.a.x, 1e-9) << s.name;
        EXPECT_NEAR(a.y, s.a.y, 1e-9) << s.name;
        EXPECT_NEAR(b.x, s.b.x, 1e-9) << s.name;
        EXPECT_NEAR(b.y, s.b.y, 1e-9) << s.name;
        EXPECT_EQ(cpSegmentShapeGetRadius(shape), 0) << s.name;
        EXPECT_DOUBLE_EQ(cpShapeGetElasticity(shape), 0.5) << s.name;
        EXPECT_DOUBLE_EQ(cpShapeGetFriction(shape), 0.2) << s.name;
        EXPECT_EQ((int)cpShapeGetCollisionType(shape), COLLISION_STATIC) << s.name;
    }
}

TEST_F(ScenePhysicsTest, FloorLiesOnTheTopEdgeOfTheGround)
{
    Entity* ground = entity_find("GROUND");
    // The floor is laid at the ground's y when the world is built, so the ground is moved before
    // the rebuild and put back right after, before any check can stop the test.
    ground->y = 480;
    // Frees the fixture's space so that physics_world_create builds a new one.
    test_space_free(physics_get_space());
    ASSERT_TRUE(physics_world_create());
    ground->y = 510;

    cpShape* floor = segment_named(physics_get_space(), "FLOORSHAPE");
    ASSERT_NE(floor, nullptr);
    cpBody* body = cpShapeGetBody(floor);
    EXPECT_NEAR(cpBodyLocalToWorld(body, cpSegmentShapeGetA(floor)).y, 480, 1e-9);
    EXPECT_NEAR(cpBodyLocalToWorld(body, cpSegmentShapeGetB(floor)).y, 480, 1e-9);
}

TEST_F(ScenePhysicsTest, AttachCentresAnUnturnableBoxOnTheCurrentFrame)
{
    // A 40 by 80 box with its corner at (50, 150): its centre is at (50 + 20, 150 + 40) = (70,
    // 190), and its vertices lie ±20 and ±40 around that point.
    BoxEntity box(50, 150, 40, 80);
    int tag = 0;
    // The last argument should come back unchanged as the shape's user data.
    cpShape* shape = physics_attach(&box.entity, 60, 0.1f, 0.85f, COLLISION_OBSTACLE, &tag);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(box.entity.shape, shape);

    cpBody* body = cpShapeGetBody(shape);
    EXPECT_EQ(cpBodyGetPosition(body).x, 70);
    EXPECT_EQ(cpBodyGetPosition(body).y, 190);
    EXPECT_EQ(cpBodyGetMass(body), 60);
    EXPECT_TRUE(std::isinf(cpBodyGetMoment(body)));
    EXPECT_EQ(cpBodyGetType(body), CP_BODY_TYPE_DYNAMIC);
    EXPECT_TRUE(cpSpaceContainsBody(physics_get_space(), body));
    EXPECT_TRUE(cpSpaceContainsShape(physics_get_space(), shape));

    // Compared as a set because the order of the vertices is not checked.
    std::set<std::pair<double, double>> verts;
    ASSERT_EQ(cpPolyShapeGetCount(shape), 4);
    for (int i = 0; i < 4; ++i)
        verts.insert({cpPolyShapeGetVert(shape, i).x, cpPolyShapeGetVert(shape, i).y});
    EXPECT_EQ(verts, (std::set<std::pair<double, double>>{{-20, -40}, {-20, 40}, {20, 40}, {20, -40}}));
    EXPECT_EQ(cpPolyShapeGetRadius(shape), 0);

    EXPECT_DOUBLE_EQ(cpShapeGetElasticity(shape), (double)0.1f);
    EXPECT_DOUBLE_EQ(cpShapeGetFriction(shape), (double)0.85f);
    EXPECT_EQ((int)cpShapeGetCollisionType(shape), COLLISION_OBSTACLE);
    EXPECT_EQ(cpShapeGetUserData(shape), &tag);
}

TEST_F(ScenePhysicsTest, BodyDroppedAnywhereAlongTheFloorComesToRestOnItUnturned)
{
    // The game's own boundary rules: obstacles pass both sides and land on
    // the floor, which reaches 400 pixels beyond the right edge.
    collision_handlers_register(physics_get_space());
    // Centres at, just inside and just outside both walls, and at both ends of the floor.
    for (float centre_x : {0.0f, 1.0f, 150.0f, 400.0f, 799.0f, 800.0f, 801.0f, 1000.0f, 1199.0f, 1200.0f}) {
        SCOPED_TRACE(centre_x);
        // The corner sits 20 left of the centre, so the 40-wide box centres on centre_x, starting
        // well above the floor.
        BoxEntity box(centre_x - 20, 100, 40, 80);
        cpShape* shape = physics_attach(&box.entity, 60, 0.1f, 0.85f, COLLISION_OBSTACLE, &box.entity);
        ASSERT_NE(shape, nullptr);
        cpBody* body = cpShapeGetBody(shape);
        // Pushed hard off its centre on the way down.
        cpBodyApplyImpulseAtWorldPoint(body, cpv(0, 3000), cpv(centre_x + 20, 100));
        for (int i = 0; i < 300; ++i) {
            cpSpaceStep(physics_get_space(), 1.0 / 60.0);
            // The angle must stay exactly 0 at every step.
            ASSERT_EQ(cpBodyGetAngle(body), 0);
        }
        // 300 steps are five seconds. The box's bottom, its centre plus 40, must rest within half
        // a pixel of the floor at 510.
        EXPECT_NEAR(cpBodyGetPosition(body).y + 40, 510, 0.5);
        EXPECT_NEAR(cpBodyGetVelocity(body).y, 0, 1.0);
        EXPECT_EQ(cpBodyGetAngularVelocity(body), 0);
    }
}

TEST_F(ScenePhysicsTest, DetachFreesAtOnceOrWhenTheVisitOfTheShapesEnds)
{
    cpSpace* space = physics_get_space();
    BoxEntity now(100, 100, 40, 80);
    cpShape* shape = physics_attach(&now.entity, 60, 0.1f, 0.85f, COLLISION_OBSTACLE, &now.entity);
    ASSERT_NE(shape, nullptr);
    // Outside a visit the box leaves the space at once, and only the four boundary segments are
    // left.
    physics_detach(&now.entity);
    EXPECT_EQ(now.entity.shape, nullptr);
    EXPECT_EQ(space_shapes(space).size(), 4u);

    // During a visit the box stays in the space, no longer naming its
    // entity; it is gone once the visit is over.
    BoxEntity later(300, 100, 40, 80);
    shape = physics_attach(&later.entity, 60, 0.1f, 0.85f, COLLISION_OBSTACLE, &later.entity);
    ASSERT_NE(shape, nullptr);
    struct Visit {
        Entity* entity;
        cpShape* shape;
        bool detached = false;
        bool still_in_space = false;
        // Starts out non-null, so a null value read after the detach must come from the shape.
        void* data_after = &detached;
    } visit{&later.entity, shape};
    cpSpaceEachShape(
        space,
        [](cpShape* s, void* d) {
            Visit* v = static_cast<Visit*>(d);
            // Acts once, and only on the box's shape.
            if (s != v->shape || v->detached)
                return;
            physics_detach(v->entity);
            v->detached = true;
            // Read inside the visit, while the space is still locked.
            v->still_in_space = cpSpaceContainsShape(cpShapeGetSpace(s), s);
            v->data_after = cpShapeGetUserData(s);
        },
        &visit);
    EXPECT_TRUE(visit.detached);
    EXPECT_TRUE(visit.still_in_space);
    EXPECT_EQ(visit.data_after, nullptr);
    EXPECT_EQ(later.entity.shape, nullptr);
    // Once the visit is over the box is gone.
    EXPECT_EQ(space_shapes(space).size(), 4u);
    // The space still steps after the deferred removal.
    cpSpaceStep(space, 1.0 / 60.0);
}
