// Button records, their lists, flags, hit test, images and drawing.

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <physfs.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "button_test_support.h"
#include "core/main_loop.h"
#include "core/render_queue.h"

using namespace button_testing;

namespace {

class ButtonListTest : public ButtonFixture {};

// Walks the ring from the head until it comes back to it, collecting names in link order; an empty
// list gives an empty vector. Each step also checks that next->prev points back, so a broken back
// link fails whichever test called it.
std::vector<const char*> names_in_order()
{
    std::vector<const char*> names;
    Button* b = button_list_head();
    if (b == nullptr)
        return names;
    do {
        names.push_back(b->name);
        EXPECT_EQ(b->next->prev, b);
        b = b->next;
    } while (b != button_list_head());
    return names;
}

TEST_F(ButtonListTest, CreateFillsTheRecordFromItsArguments)
{
    ALLEGRO_COLOR text = al_map_rgba(1, 2, 3, 4);
    // Passes x -280 with slide target 263 and SLIDE_RIGHT. The checks below show that the home
    // position is copied from x and y, not from the slide target.
    Button* b = button_create("NAME", TEST_IMAGE, "CAPTION", app->button_font, text, BUTTON_TINT, -280, 125, 263,
                              SLIDE_RIGHT, BUTTON_VISIBLE, true);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "NAME");
    EXPECT_EQ(b->image, test_image());
    EXPECT_STREQ(b->caption, "CAPTION");
    EXPECT_EQ(b->font, app->button_font);
    EXPECT_EQ(b->text_color.a, text.a);
    EXPECT_EQ(b->x, -280);
    EXPECT_EQ(b->y, 125);
    EXPECT_EQ(b->home_x, -280);
    EXPECT_EQ(b->home_y, 125);
    EXPECT_EQ(b->slide_target, 263);
    EXPECT_EQ(b->slide_mode, SLIDE_RIGHT);
    EXPECT_EQ(b->flags, BUTTON_VISIBLE);
    // A new record starts at the rest hover phase, with base alpha 191, the same alpha read back
    // from the tint below.
    EXPECT_EQ(b->hover_phase, HOVER_PHASE_REST);
    EXPECT_EQ(b->base_alpha, 191);
    unsigned char r, g, bl, a;
    // al_unmap_rgba turns the float channels back into 0-255 bytes, so the tint can be compared
    // exactly with the values BUTTON_TINT is mapped from.
    al_unmap_rgba(b->tint, &r, &g, &bl, &a);
    EXPECT_EQ(r, 65);
    EXPECT_EQ(g, 105);
    EXPECT_EQ(bl, 255);
    EXPECT_EQ(a, 191);
    // With the final argument true the button is appended; alone in the list it becomes the head
    // and links to itself both ways.
    EXPECT_EQ(button_list_head(), b);
    EXPECT_EQ(b->next, b);
    EXPECT_EQ(b->prev, b);
}

TEST_F(ButtonListTest, SharedColoursAreTheMappedOnes)
{
    // Maps the same byte values through al_map_rgba and compares each float channel, so the shared
    // constants must equal what al_map_rgba produces.
    ALLEGRO_COLOR tint = al_map_rgba(65, 105, 255, 191);
    ALLEGRO_COLOR text = al_map_rgba(255, 255, 255, 255);
    EXPECT_EQ(BUTTON_TINT.r, tint.r);
    EXPECT_EQ(BUTTON_TINT.g, tint.g);
    EXPECT_EQ(BUTTON_TINT.b, tint.b);
    EXPECT_EQ(BUTTON_TINT.a, tint.a);
    EXPECT_EQ(BUTTON_TEXT_COLOR.r, text.r);
    EXPECT_EQ(BUTTON_TEXT_COLOR.a, text.a);
}

TEST_F(ButtonListTest, CreateRefusesAnUnknownImageAndLinksNothing)
{
    // One button is created first, so the checks can tell that the refused create neither replaced
    // the head nor linked into the ring.
    Button* first = rest("FIRST", 0, 0);
    EXPECT_EQ(button_create("X", "NO_SUCH_IMAGE", "X", app->button_font, BUTTON_TEXT_COLOR, BUTTON_TINT, 0, 0, 0,
                            SLIDE_DONE, BUTTON_VISIBLE, true),
              nullptr);
    EXPECT_EQ(button_list_head(), first);
    EXPECT_EQ(first->next, first);
}

TEST_F(ButtonListTest, ListKeepsCreationOrderAndFindsTheFirstOfAName)
{
    Button* a = rest("A", 0, 0);
    Button* back1 = rest("BACK", 0, 0);
    rest("B", 0, 0);
    rest("BACK", 0, 0);
    // Link order is creation order: each new button joins at the tail, and duplicate names are
    // accepted.
    EXPECT_EQ(names_in_order(), (std::vector<const char*>{"A", "BACK", "B", "BACK"}));

    Button* head = button_list_head();
    EXPECT_EQ(head, a);
    // With two buttons named BACK, the search from the head returns the one created first.
    EXPECT_EQ(button_find(&head, "BACK"), back1);
    std::string copy = "B";  // compared by content, not by pointer
    EXPECT_STREQ(button_find(&head, copy.c_str())->name, "B");
    EXPECT_EQ(button_find(&head, "NONE"), nullptr);
    // A null head gives nullptr for any name.
    Button* empty = nullptr;
    EXPECT_EQ(button_find(&empty, "A"), nullptr);
}

TEST_F(ButtonListTest, UnappendedButtonJoinsTheTailWhenAppended)
{
    Button* a = rest("A", 0, 0);
    // With the final argument false the button is made but not linked, so A's ring stays a single
    // node, as checked next.
    Button* loose = button_create("LOOSE", TEST_IMAGE, "L", app->button_font, BUTTON_TEXT_COLOR, BUTTON_TINT, 0, 0,
                                  0, SLIDE_DONE, BUTTON_VISIBLE, false);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(a->next, a);
    // Appending returns the appended button and places it after A, at the tail.
    EXPECT_EQ(button_list_append(&loose), loose);
    EXPECT_EQ(names_in_order(), (std::vector<const char*>{"A", "LOOSE"}));

    // Into an empty list it becomes the head, linked to itself.
    clear_buttons();
    Button* alone = button_create("ALONE", TEST_IMAGE, "L", app->button_font, BUTTON_TEXT_COLOR, BUTTON_TINT, 0, 0,
                                  0, SLIDE_DONE, BUTTON_VISIBLE, false);
    button_list_append(&alone);
    EXPECT_EQ(button_list_head(), alone);
    EXPECT_EQ(alone->next, alone);
    EXPECT_EQ(alone->prev, alone);
}

TEST_F(ButtonListTest, DestroyUnlinksAndMovesTheHead)
{
    Button* a = rest("A", 0, 0);
    Button* b = rest("B", 0, 0);
    Button* c = rest("C", 0, 0);

    Button* keep = b;  // the caller's variable is left alone
    // Destroying returns the list head after the removal: A here, then C once A goes, then nullptr
    // once the ring is empty.
    EXPECT_EQ(button_destroy(&b), a);
    // b still holds the old address; it is only compared, never dereferenced.
    EXPECT_EQ(b, keep);
    EXPECT_EQ(names_in_order(), (std::vector<const char*>{"A", "C"}));

    EXPECT_EQ(button_destroy(&a), c);  // the head goes: the next becomes head
    EXPECT_EQ(button_list_head(), c);
    EXPECT_EQ(names_in_order(), (std::vector<const char*>{"C"}));

    EXPECT_EQ(button_destroy(&c), nullptr);  // the only one goes
    EXPECT_EQ(button_list_head(), nullptr);

    Button* none = nullptr;
    // A null pointer removes nothing and returns nullptr, also when the list is not empty, and the
    // head stays as it was.
    EXPECT_EQ(button_destroy(&none), nullptr);
    Button* d = rest("D", 0, 0);
    EXPECT_EQ(button_destroy(&none), nullptr);
    EXPECT_EQ(button_list_head(), d);
}

TEST_F(ButtonListTest, SetHeadRotatesTheRing)
{
    rest("A", 0, 0);
    Button* b = rest("B", 0, 0);
    rest("C", 0, 0);
    // The ring's order is kept; only the head moves, so A now follows C.
    EXPECT_EQ(button_list_set_head(&b), b);
    EXPECT_EQ(names_in_order(), (std::vector<const char*>{"B", "C", "A"}));
}

TEST_F(ButtonListTest, FreeingRingsOfEverySize)
{
    // Freeing a null list reports false.
    EXPECT_FALSE(button_list_free(nullptr));
    for (int n = 1; n <= 3; ++n) {
        for (int i = 0; i < n; ++i)
            rest("R", 0, 0);
        EXPECT_TRUE(button_list_free(button_list_head())) << n;  // leaks or double frees show under ASan
        // The test resets the global head itself, so each round builds a fresh ring of n buttons.
        button_list = nullptr;
    }
}

TEST_F(ButtonListTest, FlagOperationsTouchOnlyTheNineLowBits)
{
    Button* b = rest("F", 0, 0);
    b->flags = 0;
    // Bits above the low nine are dropped. 512 and 1<<20 vanish, while BUTTON_HOVERED, 16 and 128
    // are kept.
    EXPECT_EQ(button_set_flags(b, BUTTON_HOVERED | 16 | 128 | 512 | (1 << 20)), b);
    EXPECT_EQ(b->flags, BUTTON_HOVERED | 16 | 128);
    // 0x7fffffff masked to nine bits gives 511.
    button_set_flags(b, 0x7fffffff);
    EXPECT_EQ(b->flags, 511);

    b->flags = 512 | 1024 | BUTTON_VISIBLE | BUTTON_MOUSE_TESTED;
    // Clearing with every bit set removes all nine low bits, named flags included, and leaves 512
    // and 1024 as they were.
    EXPECT_EQ(button_clear_flags(b, ~0), b);
    EXPECT_EQ(b->flags, 512 | 1024);
}

struct ContainsCase {
    int x, y;
    bool inside;
};

TEST_F(ButtonListTest, HitTestIncludesAllFourEdges)
{
    Button* b = rest("HIT", 100, 40);  // 200 x 50: x 100 to 300, y 40 to 90
    // Both corners and the centre are inside, so the right and bottom edges at x 300 and y 90
    // count as part of the button. One pixel past any edge is outside.
    const ContainsCase cases[] = {
        {100, 40, true}, {300, 90, true}, {100, 90, true}, {300, 40, true}, {200, 65, true},
        {99, 65, false}, {301, 65, false}, {200, 39, false}, {200, 91, false}, {-200, -200, false},
    };
    for (const ContainsCase& c : cases) {
        int point[2] = {c.x, c.y};
        // The separate x,y form and the two-int array form must agree on every case.
        EXPECT_EQ(button_contains_xy(c.x, c.y, b), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(button_contains_point(point, b), c.inside) << c.x << "," << c.y;
    }
}

TEST_F(ButtonListTest, HoverStyleAndSpareSlot)
{
    EXPECT_EQ(button_set_hover_style(HOVER_BOB), HOVER_BOB);
    EXPECT_EQ(button_get_hover_style(), HOVER_BOB);
    int slot = 0;
    // The spare slot hands back the pointer it was given. It is reset to nullptr so the address of
    // this local does not outlive the test.
    EXPECT_EQ(button_spare_set(&slot), &slot);
    EXPECT_EQ(button_spare_get(), &slot);
    button_spare_set(nullptr);
}

// Button images ------------------------------------------------------------

TEST_F(ButtonListTest, ImagesLoadAppendsInOrderAndLookupsFindTheFirst)
{
    // The list already holds the test image, so the head is not null.
    BitmapEntry* head = button_image_list_head();
    ASSERT_NE(head, nullptr);  // the test image is in it
    // A count of zero with null arrays loads nothing and returns the existing head.
    EXPECT_EQ(button_images_load(nullptr, nullptr, 0), head);

    const char* names[] = {"LOADED_A", "LOADED_A"};
    const char* files[] = {"button_n.png", "button_n.png"};
    // Two entries with one name: both are appended, and the lookup finds the earlier one, which
    // sits two places before the head.
    ASSERT_EQ(button_images_load(names, files, 2), head);
    BitmapEntry* first = button_image_find(head, "LOADED_A");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(head->prev->prev, first);  // both were appended at the tail
    EXPECT_NE(head->prev, first);
    // The stored width and height are the loaded bitmap's own size as floats.
    EXPECT_EQ(first->width, (float)al_get_bitmap_width(first->bitmap));
    EXPECT_EQ(first->height, (float)al_get_bitmap_height(first->bitmap));
    EXPECT_GT(first->width, 0);
    EXPECT_EQ(button_image_find(nullptr, "LOADED_A"), nullptr);
    EXPECT_EQ(button_image_find(head, "NOT_LOADED"), nullptr);
}

// An image that cannot be loaded stops the loading: a missing file, or an
// image larger than a button may be (refused from its header). The entries
// before it stay, nothing after it is loaded. One at the largest size loads.
TEST_F(ButtonListTest, ImagesLoadStopsAtAnImageThatCannotBeLoadedKeepingWhatCameBefore)
{
    const std::string dir = test_temp_dir("button-images");
    ASSERT_FALSE(dir.empty());
    // Mounts the temporary directory into the PhysFS search path, so the probe files written there
    // can be given by bare file name.
    ASSERT_NE(PHYSFS_mount(dir.c_str(), nullptr, 0), 0);
    struct Case {
        const char* what;
        int w, h; // 0: no file
        bool loads;
    };
    const Case cases[] = {
        {"missing", 0, 0, false},
        {"at the largest size", BUTTON_IMAGE_MAX_WIDTH, BUTTON_IMAGE_MAX_HEIGHT, true},
        {"one column wider", BUTTON_IMAGE_MAX_WIDTH + 1, BUTTON_IMAGE_MAX_HEIGHT, false},
        {"one row taller", BUTTON_IMAGE_MAX_WIDTH, BUTTON_IMAGE_MAX_HEIGHT + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The size is in the file name, so each case has its own file. The missing case names
        // probe_0x0.png, which is never written.
        const std::string file = std::string("probe_") + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        if (c.w > 0) {
            ALLEGRO_BITMAP* bmp = two_tone_bitmap(c.w, c.h, al_map_rgb(255, 0, 0), al_map_rgb(0, 255, 0));
            ALLEGRO_STATE state;
            // Switches to the standard file interface only for the save, so the path goes to the
            // real file system. It then restores whatever interface was set before.
            al_store_state(&state, ALLEGRO_STATE_NEW_FILE_INTERFACE);
            al_set_standard_file_interface();
            ASSERT_TRUE(al_save_bitmap((dir + "/" + file).c_str(), bmp));
            al_restore_state(&state);
            al_destroy_bitmap(bmp);
        }
        // Remembers the current tail, so the entries this call adds can be found right after it,
        // whatever earlier rounds left.
        BitmapEntry* tail = button_image_list_head()->prev;
        const char* names[] = {"BEFORE", "PROBE", "AFTER"};
        const char* files[] = {"button_n.png", file.c_str(), "button_n.png"};
        // The load returns non-null only when every image in the call loaded.
        EXPECT_EQ(button_images_load(names, files, 3) != nullptr, c.loads);
        BitmapEntry* added = tail->next;
        // BEFORE comes ahead of the probe, so it is appended in every case.
        ASSERT_STREQ(added->name, "BEFORE");
        if (c.loads) {
            ASSERT_STREQ(added->next->name, "PROBE");
            EXPECT_EQ(added->next->width, (float)c.w);
            EXPECT_EQ(added->next->height, (float)c.h);
            EXPECT_STREQ(added->next->next->name, "AFTER");
        } else {
            // On failure the ring ends right after BEFORE, and its next wraps round to the head.
            EXPECT_EQ(added->next, button_image_list_head()) << "nothing after the image";
        }
    }
    PHYSFS_unmount(dir.c_str());
    // remove_all with an error_code, so a failed cleanup does not throw.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

TEST_F(ButtonListTest, ImageRingsOfEverySizeAreFreedWithoutTheirBitmaps)
{
    // One bitmap is shared by every entry, so the width check at the end shows the free left it
    // alive.
    ALLEGRO_BITMAP* bmp = al_create_bitmap(4, 4);
    EXPECT_FALSE(button_image_list_free(nullptr));
    for (int n = 1; n <= 3; ++n) {
        BitmapEntry* ring = nullptr;
        for (int i = 0; i < n; ++i) {
            BitmapEntry* e = new BitmapEntry{"E", bmp, 4, 4, nullptr, nullptr};
            // Each entry starts unlinked; append links it at the ring's tail and returns it.
            EXPECT_EQ(button_image_list_append(&ring, &e), e);
        }
        // The ring is closed: the tail's next is the head.
        EXPECT_EQ(ring->prev->next, ring);
        EXPECT_TRUE(button_image_list_free(ring)) << n;
    }
    EXPECT_EQ(al_get_bitmap_width(bmp), 4);  // still alive
    al_destroy_bitmap(bmp);
}

// Drawing ------------------------------------------------------------------

class ButtonDrawTest : public ButtonFixture {
protected:
    void SetUp() override
    {
        ButtonFixture::SetUp();
        // Stops early when the base setup failed fatally, since the display may not be usable.
        if (HasFatalFailure())
            return;
        // Draws to the back buffer under the logical scale, so the logical coordinates used by the
        // tests land where the probes read.
        al_set_target_backbuffer(app->display);
        view_scale_to(LOGICAL_WIDTH, LOGICAL_HEIGHT);
        clear_screen();
        // The canvas belongs to the first button ever drawn; make sure there
        // is one, so that every test knows its size.
        if (button_canvas_get() == nullptr) {
            Button* first = rest("FIRST", 0, 0);
            button_draw(first);
            ASSERT_NE(button_canvas_get(), nullptr);
            EXPECT_EQ(al_get_bitmap_width(button_canvas_get()), TEST_IMAGE_W);
            EXPECT_EQ(al_get_bitmap_height(button_canvas_get()), TEST_IMAGE_H);
            // Only the probe button is destroyed; the canvas it created stays for the later tests.
            button_destroy(&first);
        }
        // Cached here because the canvas size never changes once made, and several tests size
        // their probes by it.
        canvas_w = al_get_bitmap_width(button_canvas_get());
        canvas_h = al_get_bitmap_height(button_canvas_get());
    }

    void clear_screen()
    {
        al_set_target_backbuffer(app->display);
        al_clear_to_color(al_map_rgb(0, 0, 0));
    }

    // The back buffer's pixels in a window rectangle, as 0xRRGGBB.
    std::vector<uint32_t> grab(int x, int y, int w, int h)
    {
        std::vector<uint32_t> out;
        ALLEGRO_BITMAP* back = al_get_backbuffer(app->display);
        // Locks once, read-only, for the whole rectangle; al_get_pixel then reads the locked
        // memory rather than locking for each pixel.
        al_lock_bitmap(back, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                unsigned char r, g, b;
                al_unmap_rgb(al_get_pixel(back, x + i, y + j), &r, &g, &b);
                // Packs each pixel as 0xRRGGBB and drops alpha, matching the colour constants
                // below.
                out.push_back((uint32_t)r << 16 | (uint32_t)g << 8 | b);
            }
        al_unlock_bitmap(back);
        return out;
    }

    uint32_t pixel(int x, int y) { return grab(x, y, 1, 1)[0]; }

    // An opaque white tint shows the image's own colours.
    Button* plain(const char* name, float x, float y, const char* caption = "")
    {
        // The slide target equals x and the mode is SLIDE_DONE, so the button stays where it was
        // placed.
        return button_create(name, TEST_IMAGE, caption, app->button_font, BUTTON_TEXT_COLOR,
                             al_map_rgba(255, 255, 255, 255), x, y, x, SLIDE_DONE, BUTTON_VISIBLE, true);
    }

    int canvas_w = 0;
    int canvas_h = 0;
};

// The test image draws red in its upper half and green in its lower half when upright, as the flip
// test shows.
constexpr uint32_t RED = 0xff0000;
constexpr uint32_t GREEN = 0x00ff00;
constexpr uint32_t BLACK = 0;

struct FlipCase {
    int flags;
    bool flipped;
};

TEST_F(ButtonDrawTest, ImageIsFlippedOnlyWhilePressedAndTested)
{
    // Only PRESSED together with MOUSE_TESTED flips the image. Pressed alone, or tested and
    // hovered, stays upright, and CLICKED does not change the result.
    const FlipCase cases[] = {
        {BUTTON_VISIBLE, false},
        {BUTTON_VISIBLE | BUTTON_PRESSED, false},
        {BUTTON_VISIBLE | BUTTON_MOUSE_TESTED | BUTTON_HOVERED, false},
        {BUTTON_VISIBLE | BUTTON_PRESSED | BUTTON_MOUSE_TESTED, true},
        {BUTTON_VISIBLE | BUTTON_PRESSED | BUTTON_MOUSE_TESTED | BUTTON_CLICKED, true},
    };
    // Probe rows near the top and the bottom of the image, inside the canvas.
    int rows = std::min(canvas_h, TEST_IMAGE_H);
    // The probes sit 3 rows from the top and 3 from the bottom, clipped to the canvas. For an
    // image of 50 rows on a canvas of 40, bottom = min(47, 39) = 39.
    int top = 3, bottom = std::min(TEST_IMAGE_H - 3, rows - 1);
    // The bottom probe must lie in the lower half, or both probes could read the same colour.
    ASSERT_GT(bottom, TEST_IMAGE_H / 2) << "canvas too small for the test image";
    Button* b = plain("FLIP", 100, 100);
    for (const FlipCase& c : cases) {
        clear_screen();
        b->flags = c.flags;
        button_draw(b);
        // x 110 is 10 pixels inside the button's left edge.
        EXPECT_EQ(pixel(110, 100 + top), c.flipped ? GREEN : RED) << c.flags;
        EXPECT_EQ(pixel(110, 100 + bottom), c.flipped ? RED : GREEN) << c.flags;
    }
}

TEST_F(ButtonDrawTest, CaptionMovesTwoPixelsRightAndDownWhenFlipped)
{
    // A clear image leaves only the caption on the screen.
    int w = std::min(canvas_w, 120), h = std::min(canvas_h, 50);
    // A fully transparent image no larger than the canvas, at most 120 by 50.
    ALLEGRO_BITMAP* clear = al_create_bitmap(w, h);
    al_set_target_bitmap(clear);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    static BitmapEntry entry;
    entry = BitmapEntry{"CLEAR_IMAGE", clear, (float)w, (float)h, nullptr, nullptr};
    Button* b = plain("TEXT", 100, 100, "W");
    b->image = &entry;

    clear_screen();
    button_draw(b);
    std::vector<uint32_t> upright = grab(100, 100, w, h);
    clear_screen();
    b->flags |= BUTTON_PRESSED | BUTTON_MOUSE_TESTED;
    button_draw(b);
    std::vector<uint32_t> flipped = grab(100, 100, w, h);

    // Bounding box of every pixel the caption lit in the upright drawing.
    int lit = 0, min_x = w, max_x = 0, min_y = h, max_y = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (upright[y * w + x] != BLACK) {
                ++lit;
                min_x = std::min(min_x, x), max_x = std::max(max_x, x);
                min_y = std::min(min_y, y), max_y = std::max(max_y, y);
            }
    ASSERT_GT(lit, 10) << "caption not drawn";
    // Centred on the image: the glyph's box sits around the middle.
    EXPECT_NEAR((min_x + max_x) / 2.0, w / 2.0, 3);
    // The vertical tolerance is half a line height, since the glyph's box need not be centred in
    // the font's line.
    EXPECT_NEAR((min_y + max_y) / 2.0, h / 2.0, al_get_font_line_height(app->button_font) / 2.0);

    // Each upright pixel must reappear 2 right and 2 down in the flipped drawing. The last two
    // rows and columns are skipped because their shifted copies fall outside the grabbed window.
    for (int y = 0; y < h - 2; ++y)
        for (int x = 0; x < w - 2; ++x)
            ASSERT_EQ(flipped[(y + 2) * w + x + 2], upright[y * w + x]) << x << "," << y;
    // Rules out both grabs being blank or equal, which the shifted comparison alone would accept.
    EXPECT_NE(flipped, upright);
    // Points the button back at the test image before the clear bitmap is destroyed.
    b->image = test_image();
    al_destroy_bitmap(clear);
}

TEST_F(ButtonDrawTest, CanvasKeepsTheFirstSizeAndCutsOrPadsOtherImages)
{
    ALLEGRO_BITMAP* canvas = button_canvas_get();
    // Each image is a single colour, so any pixel drawn from it reads the same.
    ALLEGRO_BITMAP* big_bmp =
        two_tone_bitmap(canvas_w + 40, canvas_h + 40, al_map_rgb(255, 0, 0), al_map_rgb(255, 0, 0));
    ALLEGRO_BITMAP* small_bmp = two_tone_bitmap(canvas_w / 2, canvas_h / 2, al_map_rgb(0, 255, 0),
                                                al_map_rgb(0, 255, 0));
    static BitmapEntry big, small;
    big = BitmapEntry{"BIG", big_bmp, (float)canvas_w + 40, (float)canvas_h + 40, nullptr, nullptr};
    small = BitmapEntry{"SMALL", small_bmp, (float)(canvas_w / 2), (float)(canvas_h / 2), nullptr, nullptr};

    Button* b = plain("SIZE", 50, 50);
    b->image = &big;
    button_draw(b);
    // The first image fixed the canvas size; drawing a larger image neither replaces nor grows the
    // canvas.
    EXPECT_EQ(button_canvas_get(), canvas);
    EXPECT_EQ(al_get_bitmap_width(canvas), canvas_w);
    EXPECT_EQ(al_get_bitmap_height(canvas), canvas_h);
    // The large image fills the canvas right up to its last pixel.
    EXPECT_EQ(pixel(50 + canvas_w - 2, 50 + canvas_h - 2), RED);
    EXPECT_EQ(pixel(50 + canvas_w + 10, 55), BLACK);  // cut at the canvas's edge
    EXPECT_EQ(pixel(55, 50 + canvas_h + 10), BLACK);

    clear_screen();
    b->image = &small;
    button_draw(b);
    EXPECT_EQ(button_canvas_get(), canvas);
    // The smaller image sits at the canvas's top-left corner, and the rest of the canvas stays
    // transparent.
    EXPECT_EQ(pixel(52, 52), GREEN);
    EXPECT_EQ(pixel(50 + canvas_w - 3, 52), BLACK);  // transparent right margin
    EXPECT_EQ(pixel(52, 50 + canvas_h - 3), BLACK);  // and lower margin

    b->image = test_image();
    al_destroy_bitmap(big_bmp);
    al_destroy_bitmap(small_bmp);
}

// The canvas counts in the image budget as a loaded image does: made, it
// holds its share; where the budget has no room for it, it is not made and
// the button is left out of the drawing until there is room.
TEST_F(ButtonDrawTest, CanvasCountsInTheImageBudget)
{
    // Drops the canvas so that the next draw has to make it again.
    button_canvas_drop();
    const int64_t alive = asset_images_bytes();
    // The canvas's cost: bytes per pixel times the canvas area, which is the test image's size.
    const int64_t share = ASSET_PIXEL_BYTES * TEST_IMAGE_W * TEST_IMAGE_H;
    Button* b = plain("BUDGET", 50, 50);

    // A limit one byte short of the room needed: no canvas is made, the byte count is unchanged
    // and nothing is drawn. The old budget is kept for restoring at the end.
    const ImageBudget before = asset_image_budget_set({ASSET_IMAGE_MAX_BYTES, alive + share - 1});
    button_draw(b);
    EXPECT_EQ(button_canvas_get(), nullptr);
    EXPECT_EQ(asset_images_bytes(), alive);
    EXPECT_EQ(pixel(52, 52), BLACK);

    // Exactly enough room: the canvas is made at the test image's size and its share is added to
    // the count.
    asset_image_budget_set({ASSET_IMAGE_MAX_BYTES, alive + share});
    button_draw(b);
    ASSERT_NE(button_canvas_get(), nullptr);
    EXPECT_EQ(al_get_bitmap_width(button_canvas_get()), TEST_IMAGE_W);
    EXPECT_EQ(al_get_bitmap_height(button_canvas_get()), TEST_IMAGE_H);
    EXPECT_EQ(asset_images_bytes(), alive + share);
    EXPECT_EQ(pixel(52, 52), RED);
    asset_image_budget_set(before);
}

TEST_F(ButtonDrawTest, TranslucentTintLetsTheBackgroundThrough)
{
    Button* b = plain("TINT", 100, 100);
    b->tint = al_map_rgba(255, 255, 255, 128);
    button_draw(b);
    // A half-alpha tint over the black background gives a red channel strictly between 0 and 255.
    unsigned r = pixel(110, 103) >> 16;
    EXPECT_GT(r, 0u);
    EXPECT_LT(r, 255u);
}

TEST_F(ButtonDrawTest, DrawingLeavesTheBackBufferScaledWithAWhiteBlender)
{
    int w0 = al_get_display_width(app->display), h0 = al_get_display_height(app->display);
    // A window of another shape, so that the logical scale is not the identity.
    al_resize_display(app->display, 1000, 450);
    int w = al_get_display_width(app->display), h = al_get_display_height(app->display);
    if (w == w0 && h == h0)
        w = 800, h = 600;

    Button* b = plain("AFTER", 100, 100, "A");
    b->text_color = al_map_rgba(200, 100, 50, 255);
    al_set_target_backbuffer(app->display);
    // Leaves a translated transform, a tinted blender and a different target, so the checks below
    // show that drawing restores all three.
    ALLEGRO_TRANSFORM odd;
    al_identity_transform(&odd);
    al_translate_transform(&odd, 33, 17);
    al_use_transform(&odd);
    blender_set(al_map_rgba(10, 20, 30, 40));
    al_set_target_bitmap(button_canvas_get());  // somewhere else entirely

    button_draw(b);

    // After drawing, the target is the back buffer, the transform is the pure logical scale, the
    // blender colour is white and blending is standard alpha.
    EXPECT_EQ(al_get_target_bitmap(), al_get_backbuffer(app->display));
    const ALLEGRO_TRANSFORM* t = al_get_current_transform();
    EXPECT_FLOAT_EQ(t->m[0][0], (float)w / LOGICAL_WIDTH);
    EXPECT_FLOAT_EQ(t->m[1][1], (float)h / LOGICAL_HEIGHT);
    EXPECT_FLOAT_EQ(t->m[3][0], 0);
    EXPECT_FLOAT_EQ(t->m[3][1], 0);
    ALLEGRO_COLOR c = blender_color();
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_EQ(c.b, 1.0f);
    EXPECT_EQ(c.a, 1.0f);
    int op, src, dst;
    al_get_blender(&op, &src, &dst);
    EXPECT_EQ(op, ALLEGRO_ADD);
    EXPECT_EQ(src, ALLEGRO_ALPHA);
    EXPECT_EQ(dst, ALLEGRO_INVERSE_ALPHA);

    if (w != 800) {
        // Drawn at the logical position under the window's scale.
        float sx = (float)w / LOGICAL_WIDTH, sy = (float)h / LOGICAL_HEIGHT;
        // Three pixels right of the scaled left edge shows the image's red; three pixels left of
        // it shows the background.
        EXPECT_EQ(pixel((int)(100 * sx) + 3, (int)(100 * sy) + 2), RED);
        EXPECT_EQ(pixel((int)(100 * sx) - 3, (int)(100 * sy) + 2), BLACK);
    }
    al_resize_display(app->display, w0, h0);
    al_set_target_backbuffer(app->display);
    view_scale_to(LOGICAL_WIDTH, LOGICAL_HEIGHT);
}

TEST_F(ButtonDrawTest, DrawAllDrawsVisibleButtonsInOrderAndClearsTheirBits)
{
    Button* under = plain("UNDER", 100, 100);
    // The two buttons overlap by half an image height, so the drawing order decides which colour
    // shows.
    Button* over = plain("OVER", 100, 100 - TEST_IMAGE_H / 2);  // its green half covers UNDER's red
    Button* hidden = plain("HIDDEN", 400, 300);
    hidden->flags = BUTTON_HOVERED | BUTTON_CLICKED | BUTTON_MOUSE_TESTED;  // not visible

    // Among the low bits, drawing keeps only BUTTON_VISIBLE and BUTTON_PRESSED; bit 512, above
    // them, is untouched.
    under->flags = BUTTON_VISIBLE | BUTTON_HOVERED | BUTTON_PRESSED | BUTTON_MOUSE_TESTED | 16 | 32 | 64 | 128 | 512;
    over->flags = BUTTON_VISIBLE | BUTTON_HOVERED | BUTTON_PRESSED | BUTTON_CLICKED | BUTTON_MOUSE_TESTED | 1024;

    clear_screen();
    buttons_draw_all();

    // A held press survives the drawing; a clicked one does not.
    EXPECT_EQ(under->flags, BUTTON_VISIBLE | BUTTON_PRESSED | 512);
    // Once clicked, the press is cleared along with the other low bits, and 1024 stays.
    EXPECT_EQ(over->flags, BUTTON_VISIBLE | 1024);
    // A button without BUTTON_VISIBLE keeps its flags and is not drawn, as the black pixel at its
    // place shows.
    EXPECT_EQ(hidden->flags, BUTTON_HOVERED | BUTTON_CLICKED | BUTTON_MOUSE_TESTED);
    EXPECT_EQ(pixel(410, 305), BLACK);
    // OVER (drawn flipped: red half below) lies on top of UNDER.
    EXPECT_EQ(pixel(110, 100 - TEST_IMAGE_H / 2 + 3), GREEN);
    EXPECT_EQ(pixel(110, 100 + 3), RED);
    EXPECT_EQ(pixel(110, 100 + TEST_IMAGE_H - 3), RED);  // UNDER flipped: its red half below
    EXPECT_EQ(al_get_target_bitmap(), al_get_backbuffer(app->display));

    clear_buttons();
    buttons_draw_all();  // an empty list draws nothing
    // An empty list leaves the back buffer as the previous frame left it.
    EXPECT_EQ(pixel(110, 103), RED);
}

} // namespace
