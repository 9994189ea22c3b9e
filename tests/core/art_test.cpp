// The generated pictures and fonts in data/: every file the game loads is
// there, and the sizes fit the play world's numbers (floor line at y 510,
// spawn heights, the jump, the slide under a high wall, the buttons' places).

#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_ttf.h>

#include <map>
#include <string>

#include "support/test_support.h"

namespace {

// Floor sprites satisfy placed_y + h == 510; for example amean_1 is placed at 450 and is 60 tall,
// and 450 + 60 = 510.
constexpr int FLOOR_Y = 510;

// Chooses which corner and opacity checks the first test makes for a picture.
enum class Fill {
    SPRITE,   // transparent around it: all four corners clear
    TILE,     // the sky and the ground: opaque throughout
    POINTER,  // the cursor: painted on its top-left pixel, drawn at the
              // pointer, and clear in the other three corners
};

// One picture and what its numbers must be; each zero field skips its check.
struct ArtFile {
    const char* path;    // below the data directory
    int width;           // 0: free
    int height;          // 0: free
    int placed_y;        // y at which the game puts it, when its bottom matters
    int bottom_y;        // where its bottom must then be: the floor line, or
                         // the screen's bottom for the ground tile
    Fill fill;
    bool on_floor;       // its lowest painted row is the frame's last row
};

// The ground tile is the one whose bottom is not the floor: placed at 510 and 90 tall, it ends at
// 600, the screen's bottom.
const ArtFile ART_FILES[] = {
    {"images/amean_1.png", 0, 60, 450, FLOOR_Y, Fill::SPRITE, true},
    {"images/amean_2.png", 0, 60, 450, FLOOR_Y, Fill::SPRITE, true},
    {"images/amean_3.png", 0, 60, 450, FLOOR_Y, Fill::SPRITE, true},
    {"images/arm.png", 0, 0, 0, 0, Fill::SPRITE, false},
    {"images/background_day.png", 800, 600, 0, 0, Fill::TILE, false},
    {"images/brick_wallx2.png", 0, 60, 450, FLOOR_Y, Fill::SPRITE, true},
    {"images/clamp_close.png", 0, 0, 0, 0, Fill::SPRITE, false},
    {"images/clamp_open.png", 0, 0, 0, 0, Fill::SPRITE, false},
    {"images/cloud.png", 0, 0, 0, 0, Fill::SPRITE, false},
    {"images/flying_fist.png", 0, 0, 0, 0, Fill::SPRITE, false},
    {"images/ground_block.png", 800, 90, 510, 600, Fill::TILE, false},
    {"images/lazer.png", 0, 0, 0, 0, Fill::SPRITE, false},
    {"images/plant_1.png", 0, 0, 0, 0, Fill::SPRITE, false},
    {"images/plant_2.png", 0, 45, 465, FLOOR_Y, Fill::SPRITE, true},
    {"images/raw_1.png", 0, 45, 465, FLOOR_Y, Fill::SPRITE, true},
    {"images/raw_2.png", 0, 45, 465, FLOOR_Y, Fill::SPRITE, true},
    {"images/spikes.png", 0, 35, 475, FLOOR_Y, Fill::SPRITE, true},
    {"images/steel_wall.png", 0, 60, 450, FLOOR_Y, Fill::SPRITE, true},
    {"images/stem.png", 0, 0, 0, 0, Fill::SPRITE, false},
    {"images/stickfigure_attack_run.png", 0, 0, 0, 0, Fill::SPRITE, true},
    {"images/stickfigure_attack_jump.png", 0, 0, 0, 0, Fill::SPRITE, false},
    {"images/stickfigure_attack_slide.png", 0, 0, 0, 0, Fill::SPRITE, true},
    {"images/stickfigure_dead.png", 0, 0, 0, 0, Fill::SPRITE, true},
    {"images/stickfigure_lives.png", 30, 0, 0, 0, Fill::SPRITE, false},
    {"images/stickfigure_move_1.png", 0, 0, 0, 0, Fill::SPRITE, true},
    {"images/stickfigure_move_2.png", 0, 0, 0, 0, Fill::SPRITE, true},
    {"images/stickfigure_slide.png", 0, 0, 0, 0, Fill::SPRITE, true},
    {"images/cursor_darkgrey.png", 0, 0, 0, 0, Fill::POINTER, false},
    {"images/kestovardisplayicon.png", 0, 0, 0, 0, Fill::SPRITE, false},
    {"buttons/button_n.png", 0, 0, 0, 0, Fill::SPRITE, false},
};

std::string data_path(const char* relative)
{
    return std::string(KESTOVAR_DATA_DIR) + "/" + relative;
}

// Loads with the plain file system and into memory, whatever the other
// tests of this process left set (the game routes loading through PhysFS).
struct MemoryLoading {
    // The settings in force before, put back by the destructor.
    int flags;
    const ALLEGRO_FILE_INTERFACE* files;
    MemoryLoading()
        : flags(al_get_new_bitmap_flags()), files(al_get_new_file_interface())
    {
        // Memory bitmaps need no display for al_get_pixel, and without premultiplying the colours
        // stay as the file holds them.
        al_set_new_bitmap_flags(static_cast<int>(ALLEGRO_MEMORY_BITMAP) | ALLEGRO_NO_PREMULTIPLIED_ALPHA);
        al_set_standard_file_interface();
    }
    ~MemoryLoading()
    {
        al_set_new_bitmap_flags(flags);
        al_set_new_file_interface(files);
    }
};

struct Size {
    int w;
    int h;
};

class ArtTest : public ::testing::Test {
protected:
    // Starts the libraries once for the whole suite, before any test loads a picture.
    static void SetUpTestSuite() { test_libraries_start(); }

    // Width and height of a picture, loaded once per test.
    Size size_of(const char* relative)
    {
        // A failed load is cached as 0 x 0 too, so each picture is loaded at most once per test.
        auto it = sizes.find(relative);
        if (it != sizes.end())
            return it->second;
        MemoryLoading scope;
        Size s{0, 0};
        if (ALLEGRO_BITMAP* b = al_load_bitmap(data_path(relative).c_str())) {
            s = {al_get_bitmap_width(b), al_get_bitmap_height(b)};
            al_destroy_bitmap(b);
        }
        sizes[relative] = s;
        return s;
    }

    std::map<std::string, Size> sizes;
};

// The alpha of one pixel as 0 to 255, with 0 clear and 255 opaque.
unsigned char alpha_at(ALLEGRO_BITMAP* b, int x, int y)
{
    unsigned char r, g, bl, a;
    al_unmap_rgba(al_get_pixel(b, x, y), &r, &g, &bl, &a);
    return a;
}

TEST_F(ArtTest, EveryPictureIsThereWithItsSizeAndTransparency)
{
    MemoryLoading scope;
    for (const ArtFile& f : ART_FILES) {
        SCOPED_TRACE(f.path);
        ALLEGRO_BITMAP* b = al_load_bitmap(data_path(f.path).c_str());
        // A missing picture is reported and the loop goes on, so one run names every missing file.
        if (b == nullptr) {
            ADD_FAILURE() << "cannot load " << data_path(f.path);
            continue;
        }
        const int w = al_get_bitmap_width(b);
        const int h = al_get_bitmap_height(b);
        if (f.width) {
            EXPECT_EQ(w, f.width);
        }
        if (f.height) {
            EXPECT_EQ(h, f.height);
        }
        // For example spikes placed at 475 and 35 tall end at 510, the floor line.
        if (f.bottom_y) {
            EXPECT_EQ(f.placed_y + h, f.bottom_y) << "placed at y " << f.placed_y;
        }

        // Locked read-only so that every pixel read below is made on one locked region.
        al_lock_bitmap(b, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
        if (f.fill == Fill::TILE) {
            // Counts every pixel that is not fully opaque; a single one fails the tile.
            int holes = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    holes += alpha_at(b, x, y) != 255;
            EXPECT_EQ(holes, 0) << "a full tile must hide what lies behind it";
        } else {
            if (f.fill == Fill::POINTER) {
                // The cursor is drawn with its top-left pixel at the pointer, so that pixel must
                // be mostly opaque.
                EXPECT_GT(alpha_at(b, 0, 0), 128) << "the arrow's tip is the pointer's spot";
            } else {
                EXPECT_EQ(alpha_at(b, 0, 0), 0);
            }
            EXPECT_EQ(alpha_at(b, w - 1, 0), 0);
            EXPECT_EQ(alpha_at(b, 0, h - 1), 0);
            EXPECT_EQ(alpha_at(b, w - 1, h - 1), 0);
        }
        if (f.on_floor) {
            int painted = 0;
            // Pixels with alpha above 64 count as painted, so faint edge pixels alone do not make
            // a frame stand on the floor.
            for (int x = 0; x < w; ++x)
                painted += alpha_at(b, x, h - 1) > 64;
            EXPECT_GT(painted, 0) << "it stands on the floor, so its last row is painted";
        }
        al_unlock_bitmap(b);
        al_destroy_bitmap(b);
    }
}

TEST_F(ArtTest, FigureFramesFitTheMovesAndTheWalls)
{
    // The run frame gives the figure's box; every other frame is measured against it.
    const Size run = size_of("images/stickfigure_move_1.png");
    ASSERT_GT(run.h, 0);
    EXPECT_EQ(size_of("images/stickfigure_move_2.png").w, run.w);
    EXPECT_EQ(size_of("images/stickfigure_move_2.png").h, run.h);
    EXPECT_GE(run.w, 40);
    EXPECT_LE(run.w, 50);
    EXPECT_GE(run.h, 70);
    EXPECT_LE(run.h, 90);

    // The box is the run frame's size and rests with its bottom on the floor.
    const float body_y = FLOOR_Y - run.h / 2.0f;
    const float box_top = FLOOR_Y - run.h;
    // High walls are placed at y 400 (brick) and 380 (steel). A box 80 tall has its top at 430,
    // and a 60-tall brick wall ends at 460, so the two overlap.
    const int brick_bottom_high = 400 + size_of("images/brick_wallx2.png").h;
    const int steel_bottom_high = 380 + size_of("images/steel_wall.png").h;
    EXPECT_LT(box_top, brick_bottom_high) << "a standing figure must hit a high brick wall";
    EXPECT_LT(box_top, steel_bottom_high) << "a standing figure must hit a high steel wall";

    // A jump: 350 px/s up against gravity 600.
    const float jump_height = 350.0f * 350.0f / (2 * 600.0f);
    for (const char* low : {"images/brick_wallx2.png", "images/steel_wall.png", "images/amean_1.png",
                            "images/spikes.png"}) {
        SCOPED_TRACE(low);
        // A 60-tall wall needs 60 + 20 = 80 px, which is under 102.
        EXPECT_GT(jump_height, size_of(low).h + 20) << "a jump must clear it with room to spare";
    }

    // Frames are centred on the body; slides are drawn 15 (attack 20) lower.
    struct Lowered {
        const char* path;
        float dy;
    };
    for (Lowered f : {Lowered{"images/stickfigure_slide.png", 15}, Lowered{"images/stickfigure_attack_slide.png", 20},
                      Lowered{"images/stickfigure_dead.png", 0}, Lowered{"images/stickfigure_attack_run.png", 0}}) {
        SCOPED_TRACE(f.path);
        const Size s = size_of(f.path);
        // Setting the bottom to 510 gives s.h = run.h - 2 * dy within 2 px: 30 px shorter for the
        // slide, 40 px for the attack slide, and the run frame's height for the other two.
        const float bottom = body_y + s.h / 2.0f + f.dy;
        EXPECT_NEAR(bottom, FLOOR_Y, 1.0f) << "drawn on the floor";
    }
    const Size slide = size_of("images/stickfigure_slide.png");
    // The slide's top is body_y - slide.h / 2 + 15. With run.h 80 and slide.h 50 that is 470 - 25
    // + 15 = 460, just under a 60-tall high brick wall that ends at 460.
    EXPECT_GE(body_y - slide.h / 2.0f + 15, brick_bottom_high) << "a slide shows under a high brick wall";

    // Three lives icons at x 770, 730 and 690.
    EXPECT_EQ(size_of("images/stickfigure_lives.png").w, 30);
}

TEST_F(ArtTest, PiecesDrawnBesideObstaclesLineUp)
{
    const Size clamp = size_of("images/clamp_open.png");
    const Size arm = size_of("images/arm.png");
    EXPECT_EQ(size_of("images/clamp_close.png").w, clamp.w);
    EXPECT_EQ(size_of("images/clamp_close.png").h, clamp.h);
    EXPECT_EQ(arm.w, clamp.w) << "the arm is drawn at the clamp's x";
    // The clamp's top rests at 470 - clamp.h, and two arm segments must fill the distance from the
    // top of the screen down to it.
    EXPECT_GE(2 * arm.h, 470 - clamp.h) << "two arm segments reach the top above a dropped clamp";

    const Size plant = size_of("images/plant_2.png");
    const Size stem = size_of("images/stem.png");
    EXPECT_EQ(size_of("images/plant_1.png").w, plant.w);
    EXPECT_EQ(stem.w, plant.w) << "the stem is drawn at the plant's x";
    // The plant rises to 440, so the stem must span the 70 px down to the floor.
    EXPECT_GE(stem.h, FLOOR_Y - 440) << "the stem reaches the ground below a risen plant";

    const Size raw = size_of("images/raw_1.png");
    const Size laser = size_of("images/lazer.png");
    EXPECT_EQ(size_of("images/raw_2.png").w, raw.w);
    // The beam starts 30 px below the RAW's top and must end within its height.
    EXPECT_LE(30 + laser.h, raw.h) << "the laser leaves from within the RAW, 30 below its top";
    EXPECT_GT(laser.w, laser.h) << "a horizontal beam";

    // At least one height must be left to draw the cloud from.
    EXPECT_LT(size_of("images/cloud.png").h, FLOOR_Y) << "the cloud's heights are drawn from 1..510-h";
}

TEST_F(ArtTest, ButtonPlateHoldsEveryCaptionAndFitsItsPlaces)
{
    const Size plate = size_of("buttons/button_n.png");
    ASSERT_GT(plate.w, 0);
    // All of these are checked against the plate's size, since each caption is drawn on this one
    // picture.
    EXPECT_LE(plate.w, 280) << "buttons start at x -280, wholly off the screen";
    EXPECT_LE(475 + plate.w, 800) << "the high-score screen's CLEAR rests at x 475";
    EXPECT_LT(50 + plate.w, 475) << "BACK at x 50 and CLEAR at x 475 share a line";
    EXPECT_LT(plate.h, 75) << "main-menu buttons stand 75 apart";

    MemoryLoading scope;
    // Loaded at size 25 with the same memory and file settings as the pictures.
    ALLEGRO_FONT* font = al_load_ttf_font(data_path("fonts/impact.ttf").c_str(), 25, 0);
    ASSERT_NE(font, nullptr) << "cannot load " << data_path("fonts/impact.ttf");
    // A line of text must fit within the plate's height.
    EXPECT_LT(al_get_font_line_height(font), plate.h);
    for (const char* caption : {"NEW GAME", "HOW TO PLAY", "OPTIONS", "HIGH SCORE", "Exit", "FULLSCREEN",
                                "WINDOWED", "FPS COUNTER: ON", "FPS COUNTER: OFF", "BACK", "QUIT TO MENU",
                                "EXIT GAME", "RESUME", "CLEAR"}) {
        SCOPED_TRACE(caption);
        // More than 6 px of the plate's width must remain beside the widest caption.
        EXPECT_LT(al_get_text_width(font, caption), plate.w - 6) << "the caption must fit inside the rim";
    }
    al_destroy_font(font);

    // times.ttf is only loaded here; its glyphs are not measured.
    ALLEGRO_FONT* text = al_load_ttf_font(data_path("fonts/times.ttf").c_str(), 25, 0);
    EXPECT_NE(text, nullptr) << "cannot load " << data_path("fonts/times.ttf");
    if (text)
        al_destroy_font(text);
}

} // namespace
