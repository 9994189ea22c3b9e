// The shared lists: render queue, bitmap registry, frame lists, entities,
// properties and progress bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app.h"
#include "core/bitmap_registry.h"
#include "core/entity.h"
#include "core/list.h"
#include "core/loading_screen.h"
#include "core/render_queue.h"
#include "support/test_support.h"

namespace {

// A name, next and prev are all clist needs from an element type, as this struct shows.
struct Node {
    const char* name;
    Node* next;
    Node* prev;
};

std::vector<std::string> names_of(Node* head)
{
    std::vector<std::string> out;
    clist::for_each(head, [&](Node* n) { out.push_back(n->name); });
    return out;
}

// Same as names_of for any list type with a name member, here used for registry entries, frame
// lists and entities. Each element of the ring is visited once, starting at the head.
template <class T>
std::vector<std::string> walk(T* head)
{
    std::vector<std::string> out;
    clist::for_each(head, [&](T* n) { out.push_back(n->name); });
    return out;
}

} // namespace

TEST(CircularList, AppendRemoveAndLookups)
{
    // b2 has b's name in separate storage, so lookups show which of two equal names wins.
    Node a{"A", nullptr, nullptr}, b{"B", nullptr, nullptr}, c{"C", nullptr, nullptr}, b2{"B", nullptr, nullptr};
    Node* head = nullptr;
    // Appending to an empty list makes the element its own next and prev and returns it as the
    // head. Later appends keep that head and return it.
    EXPECT_EQ(clist::append(&head, &a), &a);
    EXPECT_EQ(a.next, &a);
    EXPECT_EQ(a.prev, &a);
    clist::append(&head, &b);
    clist::append(&head, &c);
    EXPECT_EQ(clist::append(&head, &b2), &a);
    EXPECT_EQ(names_of(head), (std::vector<std::string>{"A", "B", "C", "B"}));
    // The ring closes from tail back to head: head->prev is the last element appended.
    EXPECT_EQ(head->prev, &b2);

    // Lookups compare by content and take the one nearer the head.
    std::string key = "B";
    // key is a separate buffer holding "B", so a match shows names are compared by content, not by
    // pointer. b beats b2 because it is nearer the head.
    EXPECT_EQ(clist::find_named(head, key.c_str()), &b);
    EXPECT_EQ(clist::find_named(head, "Z"), nullptr);
    EXPECT_EQ(clist::find_named<Node>(nullptr, "A"), nullptr);

    int released = 0;
    auto release = [&](Node*) { ++released; };
    // remove_named returns the head after the removal, unchanged for an unknown name.
    EXPECT_EQ(clist::remove_named(&head, "Z", release), &a) << "unknown name: head unchanged";
    EXPECT_EQ(clist::remove_named(&head, "A", release), &b) << "removing the head moves it on";
    EXPECT_EQ(names_of(head), (std::vector<std::string>{"B", "C", "B"}));
    // b was the head here, so removing the first B makes c the head and leaves b2 as the only B.
    EXPECT_EQ(clist::remove_named(&head, "B", release), &c);
    EXPECT_EQ(clist::find_named(head, "B"), &b2);
    clist::remove_named(&head, "B", release);
    // C is the only element left, so the removal returns nullptr and writes nullptr through &head.
    EXPECT_EQ(clist::remove_named(&head, "C", release), nullptr) << "removing the only element empties it";
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(clist::remove_named(&head, "C", release), nullptr);
    // Four removals found their element: A, B, B and C. The unknown name and the removal from an
    // empty list never called release.
    EXPECT_EQ(released, 4);
}

TEST(CircularList, ForEachToleratesRemovalOfTheVisitedElement)
{
    Node n[4] = {{"A", nullptr, nullptr}, {"B", nullptr, nullptr}, {"C", nullptr, nullptr}, {"D", nullptr, nullptr}};
    Node* head = nullptr;
    for (Node& x : n)
        clist::append(&head, &x);
    std::vector<std::string> visited;
    // Unlinking A, the head, and D, the tail, inside the visitor still lets the walk visit each of
    // the four once and stop after D.
    clist::for_each(head, [&](Node* x) {
        visited.push_back(x->name);
        if (x == &n[0] || x == &n[3])
            clist::unlink(&head, x);
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(names_of(head), (std::vector<std::string>{"B", "C"}));
}

// ---------------------------------------------------------------- render queue

namespace {

// Channels are given as 0 to 255 and stored divided by 255, so 255 becomes 1.0, the value
// b->tint.g is checked against.
ALLEGRO_COLOR rgba(int r, int g, int b, int a)
{
    ALLEGRO_COLOR c;
    c.r = r / 255.0f;
    c.g = g / 255.0f;
    c.b = b / 255.0f;
    c.a = a / 255.0f;
    return c;
}

} // namespace

TEST(RenderQueue, PushPopAndFree)
{
    // The render queue is global, so this test needs it empty at the start and leaves it empty at
    // the end.
    ASSERT_EQ(render_queue_head(), nullptr);
    RenderRequest* empty = nullptr;
    EXPECT_EQ(render_queue_pop(&empty), nullptr);
    EXPECT_FALSE(render_queue_free(render_queue_head()));

    // Requests form a null-terminated doubly linked list, unlike the circular clist: the head has
    // no prev and the tail has no next.
    RenderRequest* a = render_queue_push(nullptr, 1, 2, 0, rgba(255, 0, 0, 255), nullptr);
    RenderRequest* b = render_queue_push(nullptr, 3, 4, 0, rgba(0, 255, 0, 255), nullptr);
    RenderRequest* c = render_queue_push(nullptr, 5, 6, 0, rgba(0, 0, 255, 255), nullptr);
    ASSERT_EQ(render_queue_head(), a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(c->prev, b);
    EXPECT_EQ(a->prev, nullptr);
    EXPECT_FLOAT_EQ(b->x, 3);
    EXPECT_FLOAT_EQ(b->tint.g, 1);

    // Pop takes the head off and returns its successor, which has no prev.
    EXPECT_EQ(render_queue_pop(&render_queue), b);
    EXPECT_EQ(render_queue_head(), b);
    EXPECT_EQ(b->prev, nullptr);

    // Freeing from a non-null head returns true and leaves the global head null. A null head
    // returned false above.
    EXPECT_TRUE(render_queue_free(render_queue_head()));
    EXPECT_EQ(render_queue_head(), nullptr);

    RenderRequest* only = render_queue_push(nullptr, 0, 0, 0, rgba(0, 0, 0, 0), nullptr);
    RenderRequest* held = only;
    // set_head makes the request held points to the queue head and returns it.
    EXPECT_EQ(render_queue_set_head(&held), only);
    // Popping the only request returns nullptr and empties the queue.
    EXPECT_EQ(render_queue_pop(&render_queue), nullptr);
    EXPECT_EQ(render_queue_head(), nullptr);

    // Pushes after the tail went keep linking at the real end.
    RenderRequest* x = render_queue_push(nullptr, 0, 0, 0, rgba(0, 0, 0, 0), nullptr);
    RenderRequest* y = render_queue_push(nullptr, 0, 0, 0, rgba(0, 0, 0, 0), nullptr);
    EXPECT_EQ(render_queue_pop(&render_queue), y);
    EXPECT_EQ(render_queue_pop(&render_queue), nullptr);
    x = render_queue_push(nullptr, 0, 0, 0, rgba(0, 0, 0, 0), nullptr);
    y = render_queue_push(nullptr, 0, 0, 0, rgba(0, 0, 0, 0), nullptr);
    EXPECT_EQ(render_queue_head(), x);
    EXPECT_EQ(x->next, y);
    EXPECT_EQ(y->prev, x);
    RenderRequest* second = y;
    // After y becomes head, the test deletes x itself, as the comment there says it is no longer
    // the queue's.
    render_queue_set_head(&second); // x is no longer ours to keep
    delete x;
    RenderRequest* z = render_queue_push(nullptr, 0, 0, 0, rgba(0, 0, 0, 0), nullptr);
    // z still links after y, the real tail, though the head was replaced through set_head.
    EXPECT_EQ(y->next, z);
    EXPECT_TRUE(render_queue_free(render_queue_head()));
}

// -------------------------------------------------------------- bitmap registry

namespace {

// Parallel arrays: the i-th name is registered with the i-th image file.
const char* const kNames[] = {"GROUND_BLOCK", "CLOUD", "SPIKES"};
const char* const kFiles[] = {"ground_block.png", "cloud.png", "spikes.png"};

class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each registry test needs a display and an empty registry at the start. TearDown frees
        // whatever the test left.
        ASSERT_NE(test_app(), nullptr) << "needs a display and the generated data";
        ASSERT_EQ(bitmap_registry_head(), nullptr);
    }
    void TearDown() override { bitmap_registry_free(bitmap_registry_head()); }
};

} // namespace

TEST_F(Registry, LoadKeepsOrderAndSizes)
{
    // A count of 0 loads nothing and leaves the registry empty.
    EXPECT_EQ(bitmap_registry_load(kNames, kFiles, 0), nullptr);
    EXPECT_EQ(bitmap_registry_head(), nullptr);

    BitmapEntry* head = bitmap_registry_load(kNames, kFiles, 3);
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(head->name, "GROUND_BLOCK");
    // The registry is circular: head->prev is the last name loaded.
    EXPECT_STREQ(head->prev->name, "SPIKES");
    EXPECT_EQ(walk(head), (std::vector<std::string>{"GROUND_BLOCK", "CLOUD", "SPIKES"}));
    // Entries point at the caller's name strings, so kNames must outlive the registry.
    EXPECT_EQ(head->name, kNames[0]) << "names are shared, not copied";
    // Width and height are kept as floats taken from the loaded bitmap.
    EXPECT_FLOAT_EQ(head->width, (float)al_get_bitmap_width(head->bitmap));
    EXPECT_FLOAT_EQ(head->height, (float)al_get_bitmap_height(head->bitmap));
    std::string lookup = "CLOUD";
    EXPECT_EQ(bitmap_registry_find(lookup.c_str()), head->next);
}

TEST_F(Registry, FailedLoadLeavesTheRegistryAsItWas)
{
    ASSERT_NE(bitmap_registry_load(kNames, kFiles, 3), nullptr);
    BitmapEntry* before = bitmap_registry_head();
    const char* files[] = {"ground_block.png", "no_such_file.png"};
    // The second file is missing, so the load returns nullptr and the registry head is the one
    // from before the call.
    EXPECT_EQ(bitmap_registry_load(kNames, files, 2), nullptr);
    EXPECT_EQ(bitmap_registry_head(), before);
    EXPECT_EQ(bitmap_entry_create("X", "no_such_file.png"), nullptr);
}

TEST_F(Registry, RemoveAppendAndFree)
{
    ASSERT_NE(bitmap_registry_load(kNames, kFiles, 3), nullptr);
    // Taken before removal, because removing an entry leaves its bitmap for the caller to destroy.
    ALLEGRO_BITMAP* ground = bitmap_registry_find("GROUND_BLOCK")->bitmap;
    // An unknown name returns the current head.
    EXPECT_EQ(bitmap_registry_remove("NOPE"), bitmap_registry_head());
    BitmapEntry* head = bitmap_registry_remove("GROUND_BLOCK");
    EXPECT_STREQ(head->name, "CLOUD");
    al_destroy_bitmap(ground); // removal keeps the image; it is ours now

    BitmapEntry* extra = bitmap_entry_create("EXTRA", "cloud.png");
    ASSERT_NE(extra, nullptr);
    // A created entry stays unlinked, with next nullptr, until it is appended.
    EXPECT_EQ(extra->next, nullptr);
    bitmap_registry_append(&extra);
    EXPECT_EQ(walk(bitmap_registry_head()), (std::vector<std::string>{"CLOUD", "SPIKES", "EXTRA"}));

    // Only the current head is accepted. Any other entry, or nullptr, returns false.
    EXPECT_FALSE(bitmap_registry_free(bitmap_registry_head()->next)) << "only the head frees the registry";
    EXPECT_FALSE(bitmap_registry_free(nullptr));
    EXPECT_TRUE(bitmap_registry_free(bitmap_registry_head()));
    EXPECT_EQ(bitmap_registry_head(), nullptr);
    EXPECT_EQ(bitmap_registry_find("CLOUD"), nullptr);
    EXPECT_EQ(bitmap_registry_remove("CLOUD"), nullptr);
}

TEST_F(Registry, FrameListsAreCopiesInTheNamesOrder)
{
    ASSERT_NE(bitmap_registry_load(kNames, kFiles, 3), nullptr);
    const char* order[] = {"SPIKES", "GROUND_BLOCK", "SPIKES"};
    // A frame list holds new entries copied from the registry, in the order of the names given and
    // with duplicates kept. The entries share the registry's bitmaps.
    BitmapEntry* frames = bitmap_registry_copy_named(order, 3);
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(walk(frames), (std::vector<std::string>{"SPIKES", "GROUND_BLOCK", "SPIKES"}));
    EXPECT_NE(frames, bitmap_registry_find("SPIKES"));
    EXPECT_EQ(frames->bitmap, bitmap_registry_find("SPIKES")->bitmap);
    EXPECT_EQ(frames->bitmap, frames->prev->bitmap) << "the same name twice shares one image";
    // With SPIKES at both ends, find returns the head.
    EXPECT_EQ(frame_list_find(&frames, "SPIKES"), frames) << "the one nearer the head";

    const char* missing[] = {"SPIKES", "NOPE"};
    // Any missing name fails the whole copy with nullptr, and so does a count of 0.
    EXPECT_EQ(bitmap_registry_copy_named(missing, 2), nullptr);
    EXPECT_EQ(bitmap_registry_copy_named(order, 0), nullptr);
    EXPECT_EQ(bitmap_registry_copy_one("NOPE"), nullptr);

    // Removing frames changes neither the registry nor another frame list.
    BitmapEntry* other = bitmap_registry_copy_named(order, 3);
    // Removing SPIKES takes the head and returns GROUND_BLOCK as the new head. The SPIKES at the
    // tail stays until the third removal.
    EXPECT_STREQ(frame_list_remove(&frames, "SPIKES")->name, "GROUND_BLOCK");
    EXPECT_EQ(frames->bitmap, bitmap_registry_find("GROUND_BLOCK")->bitmap);
    frame_list_remove(&frames, "GROUND_BLOCK");
    EXPECT_EQ(frame_list_remove(&frames, "SPIKES"), nullptr);
    EXPECT_EQ(frames, nullptr);
    EXPECT_EQ(frame_list_find(&frames, "SPIKES"), nullptr);
    // Neither the second copy nor the registry lost any entries.
    EXPECT_EQ(walk(other).size(), 3u);
    EXPECT_EQ(walk(bitmap_registry_head()).size(), 3u);

    BitmapEntry* one = bitmap_registry_copy_one("CLOUD");
    // Appending returns the list's head, unchanged here, and puts one at the tail.
    BitmapEntry* head = frame_list_append(&other, &one);
    EXPECT_EQ(head, other);
    EXPECT_STREQ(other->prev->name, "CLOUD");
    EXPECT_TRUE(frame_list_free(other));
    EXPECT_FALSE(frame_list_free(nullptr));
    // Freeing a frame list leaves the registry's bitmaps usable.
    EXPECT_NE(al_get_bitmap_width(bitmap_registry_find("CLOUD")->bitmap), 0) << "images stay with the registry";
}

// ---------------------------------------------------------------- entity list

namespace {

class Entities : public Registry {
protected:
    // Entities are built on the three-image registry, because their frames are copied from it.
    void SetUp() override
    {
        Registry::SetUp();
        ASSERT_NE(bitmap_registry_load(kNames, kFiles, 3), nullptr);
        ASSERT_EQ(entity_list_head(), nullptr);
    }
    void TearDown() override
    {
        // Entities are freed before the registry.
        entity_list_free(entity_list_head());
        Registry::TearDown();
    }
    // Frames are always SPIKES, GROUND_BLOCK, CLOUD. first names the starting frame, and append
    // puts the entity on the global list. The numbers 1 to 4 let the test see where y (2) and
    // jump_impulse (4) land.
    static Entity* make(const char* name, bool append = true, const char* first = "CLOUD")
    {
        const char* frames[] = {"SPIKES", "GROUND_BLOCK", "CLOUD"};
        return entity_create(name, frames, 3, nullptr, nullptr, nullptr, 0, first, 1, 2, 3, 4, 0, ENTITY_CREATED,
                             append);
    }
};

} // namespace

TEST_F(Entities, CreateCopiesFramesAndPicksTheFirst)
{
    Entity* e = make("STICKMAN");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(walk(e->frames), (std::vector<std::string>{"SPIKES", "GROUND_BLOCK", "CLOUD"}));
    // The starting frame is the CLOUD copy, the last in the frame list, so it is frames->prev.
    EXPECT_EQ(e->frame, e->frames->prev);
    EXPECT_EQ(e->frame->bitmap, bitmap_registry_find("CLOUD")->bitmap);
    EXPECT_EQ(e->properties, nullptr);
    EXPECT_EQ(e->shape, nullptr);
    EXPECT_FLOAT_EQ(e->y, 2);
    EXPECT_FLOAT_EQ(e->jump_impulse, 4);
    EXPECT_EQ(e->flags, ENTITY_CREATED);

    const char* bad[] = {"CLOUD", "NOPE"};
    // One unknown frame name drops the whole frame list, yet the entity is still made and
    // appended.
    Entity* framed_badly = entity_create("X", bad, 2, nullptr, nullptr, nullptr, 0, "CLOUD", 0, 0, 0, 0, 0, 0, true);
    ASSERT_NE(framed_badly, nullptr) << "still made and appended";
    EXPECT_EQ(framed_badly->frames, nullptr);
    EXPECT_EQ(framed_badly->frame, nullptr);
    // A starting frame name that is not in the list leaves frame null.
    EXPECT_EQ(make("Y", true, "NOPE")->frame, nullptr);

    // Made with append false, it cannot be found until entity_list_append adds it.
    Entity* loose = make("LOOSE", false);
    EXPECT_EQ(entity_find("LOOSE"), nullptr);
    entity_list_append(&loose);
    EXPECT_EQ(entity_find("LOOSE"), loose);
}

TEST_F(Entities, FindDestroyAndRemoveKeepOrder)
{
    EXPECT_EQ(entity_find("AMEAN"), nullptr);
    Entity* first = make("AMEAN");
    Entity* mid = make("CLOUD");
    Entity* second = make("AMEAN");
    // Of two entities named AMEAN, find returns the one appended first.
    EXPECT_EQ(entity_find("AMEAN"), first) << "the oldest of a name";

    // entity_destroy returns the list head after the removal.
    EXPECT_EQ(entity_destroy(first), mid) << "destroying the head makes the second the head";
    EXPECT_EQ(entity_find("AMEAN"), second);
    EXPECT_EQ(walk(entity_list_head()), (std::vector<std::string>{"CLOUD", "AMEAN"}));
    // A null entity changes nothing and returns the head, and so does an unknown name.
    EXPECT_EQ(entity_destroy(nullptr), mid);
    EXPECT_EQ(entity_remove_by_name("NOPE"), mid);
    EXPECT_EQ(entity_remove_by_name("CLOUD"), second);
    // The destroyed entities' frames went with them; the registry's images
    // still draw for a new entity.
    Entity* again = make("AGAIN");
    // Destroying entities left the registry's CLOUD bitmap that their frames used.
    EXPECT_EQ(again->frame->bitmap, bitmap_registry_find("CLOUD")->bitmap);
    entity_destroy(again);
    EXPECT_EQ(entity_destroy(second), nullptr);
    EXPECT_EQ(entity_list_head(), nullptr);
    EXPECT_EQ(entity_remove_by_name("AMEAN"), nullptr);
    EXPECT_EQ(entity_destroy(second), nullptr) << "an empty list: nothing happens";
}

TEST_F(Entities, FreeWholeLists)
{
    // Lists of one, two and three entities each free to an empty list.
    for (int n = 1; n <= 3; ++n) {
        for (int i = 0; i < n; ++i)
            make("E");
        EXPECT_TRUE(entity_list_free(entity_list_head()));
        EXPECT_EQ(entity_list_head(), nullptr);
    }
    EXPECT_FALSE(entity_list_free(nullptr));
}

TEST_F(Entities, FlagMasks)
{
    Entity* e = make("E");
    // Set and clear act only on the mask's low eight bits: 0x104 sets just 0x04, giving 0x84, and
    // a mask of -1 clears only 0xFF from 0x7FFFFFFF. Reset keeps the bits above 0xFF, clears 0x01
    // to 0x7F and sets 0x80, so 0x1FF becomes 0x180.
    struct Row {
        const char* op;
        int before;
        int mask;
        int after;
    } rows[] = {
        {"set", 0x80, 0x104, 0x84},
        {"clear", 0x7FFFFFFF, -1, 0x7FFFFF00},
        {"clear", 0x1FC, 0x30, 0x1CC},
        {"reset", 0x1FF, 0, 0x180},
        {"reset", 0x00, 0, 0x80},
    };
    for (const Row& r : rows) {
        e->flags = r.before;
        if (std::string(r.op) == "set")
            entity_set_flags(e, r.mask);
        else if (std::string(r.op) == "clear")
            entity_clear_flags(e, r.mask);
        else
            entity_reset_flags(e);
        EXPECT_EQ(e->flags, r.after) << r.op << " " << std::hex << r.before << " with " << r.mask;
    }

    Entity* f = make("F");
    Entity* g = make("G");
    e->flags = 0xB4;
    f->flags = 0x3F;
    g->flags = 0x130;
    // The list version applies clear to every entity: 0x30 comes off e's 0xB4, giving 0x84, and
    // g's 0x130 keeps its 0x100.
    entity_list_clear_flags(entity_list_head(), 0x30);
    EXPECT_EQ(e->flags, 0x84);
    EXPECT_EQ(f->flags, 0x0F);
    EXPECT_EQ(g->flags, 0x100);
    // Reset gives each entity 0x80, while g keeps its 0x100 as well.
    entity_list_reset_flags(entity_list_head());
    EXPECT_EQ(e->flags, 0x80);
    EXPECT_EQ(g->flags, 0x180);
    // Null lists are accepted and change nothing.
    entity_list_clear_flags(nullptr, 0xFF);
    entity_list_reset_flags(nullptr);
}

TEST(Properties, ListOperations)
{
    const char* keys[] = {"HP", "SPEED", "HP"};
    int a[] = {1, 2, 3};
    int b[] = {10, 20, 30};
    // A count of 0 creates no list.
    EXPECT_EQ(property_list_create(keys, a, b, 0), nullptr);
    EntityProperty* list = property_list_create(keys, a, b, 3);
    ASSERT_NE(list, nullptr);
    std::string hp = "HP";
    // Of the two HP keys, find returns the first, whose value_b is 10.
    EntityProperty* found = property_list_find(&list, hp.c_str());
    EXPECT_EQ(found, list);
    EXPECT_EQ(found->value_b, 10);
    EXPECT_EQ(property_list_find(&list, "NOPE"), nullptr);

    EXPECT_EQ(property_list_remove(&list, "NOPE"), list);
    // Removing HP takes the first one, the head, so SPEED becomes head and find now returns the
    // second HP, whose value_a is 3.
    EntityProperty* head = property_list_remove(&list, "HP");
    EXPECT_STREQ(head->key, "SPEED");
    EXPECT_EQ(property_list_find(&list, "HP")->value_a, 3);

    // A created property stays unlinked until it is appended.
    EntityProperty* extra = property_create("EXTRA", 7, 8);
    EXPECT_EQ(extra->next, nullptr);
    property_list_append(&list, &extra);
    // The appended property is the tail, list->prev.
    EXPECT_EQ(list->prev, extra);
    property_list_remove(&list, "SPEED");
    property_list_remove(&list, "HP");
    EXPECT_EQ(property_list_remove(&list, "EXTRA"), nullptr);
    EXPECT_EQ(list, nullptr);
    EXPECT_FALSE(property_list_free(nullptr));
    EXPECT_TRUE(property_list_free(property_list_create(keys, a, b, 3)));
}

// --------------------------------------------------------------- progress bars

TEST(ProgressBars, CreateFindRemove)
{
    // The progress bar list is global and must start empty.
    ASSERT_EQ(progress_bar_list_head(), nullptr);
    ALLEGRO_COLOR c = rgba(0, 0, 0, 127);
    ProgressBar* bar = progress_bar_create("pb1", 243, 275, 300, 50, 10, 10, c, c, 5, true);
    ASSERT_NE(bar, nullptr);
    // x2 and y2 are the corner plus width and height: 243+300 = 543 and 275+50 = 325. The test
    // expects step to come out as 3 for this bar.
    EXPECT_FLOAT_EQ(bar->x2, 543);
    EXPECT_FLOAT_EQ(bar->y2, 325);
    EXPECT_FLOAT_EQ(bar->step, 3);
    EXPECT_FLOAT_EQ(bar->progress, 0);
    EXPECT_FALSE(bar->done);

    // With the last argument false, pb2 stays off the list until it is appended.
    ProgressBar* loose = progress_bar_create("pb2", 0, 0, 100, 10, 0, 0, c, c, 1, false);
    EXPECT_EQ(progress_bar_find("pb2"), nullptr);
    progress_bar_list_append(&loose);
    EXPECT_EQ(progress_bar_find("pb2"), loose);

    // remove returns the head after the removal, unchanged for an unknown name.
    EXPECT_EQ(progress_bar_remove("nope"), bar);
    EXPECT_EQ(progress_bar_remove("pb1"), loose);
    EXPECT_EQ(progress_bar_remove("pb2"), nullptr);
    EXPECT_EQ(progress_bar_list_head(), nullptr);
    EXPECT_FALSE(progress_bar_list_free(progress_bar_list_head()));

    ProgressBar* x = progress_bar_create("x", 0, 0, 1, 1, 0, 0, c, c, 1, false);
    // set_head makes x the list head and returns it.
    ProgressBar* set = progress_bar_list_set_head(&x);
    EXPECT_EQ(set, x);
    EXPECT_TRUE(progress_bar_list_free(x));
    // The global head is set back to nullptr by hand after x is freed, so the list starts empty
    // for any later test.
    progress_bar_list = nullptr;
}
