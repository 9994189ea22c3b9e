// Image and font files through the virtual file system: only regular files
// of a sane size are opened, images only as PNGs the display can hold, and
// an icon larger than the window system takes is scaled down first. Each
// test puts its files in a fresh temporary folder at the front of the
// search path.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <physfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/asset_files.h"
#include "support/test_support.h"

namespace {

const std::string DATA = KESTOVAR_DATA_DIR;

// A memory bitmap of w x h, left half one colour and right half another.
ALLEGRO_BITMAP* halves_make(int w, int h, ALLEGRO_COLOR left, ALLEGRO_COLOR right)
{
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS | ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER);
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP* b = al_create_bitmap(w, h);
    if (b != nullptr) {
        al_set_target_bitmap(b);
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
        al_set_clipping_rectangle(0, 0, w / 2, h);
        al_clear_to_color(left);
        al_set_clipping_rectangle(w / 2, 0, w - w / 2, h);
        al_clear_to_color(right);
    }
    al_restore_state(&state);
    return b;
}

// Saves b to a file path on disk (past the virtual file system, which the
// game only reads).
bool bitmap_save(ALLEGRO_BITMAP* b, const std::string& path)
{
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_FILE_INTERFACE);
    al_set_standard_file_interface();
    bool saved = b != nullptr && al_save_bitmap(path.c_str(), b);
    al_restore_state(&state);
    return saved;
}

// The colour of a pixel as 0-255 values r, g, b, a.
std::vector<int> pixel_of(ALLEGRO_BITMAP* b, int x, int y)
{
    unsigned char r, g, bl, a;
    al_unmap_rgba(al_get_pixel(b, x, y), &r, &g, &bl, &a);
    return {r, g, bl, a};
}

class AssetFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(test_app(), nullptr) << "no display or assets";
        dir = test_temp_dir("assets");
        ASSERT_FALSE(dir.empty());
        ASSERT_NE(PHYSFS_mount(dir.c_str(), nullptr, 0), 0); // searched first
    }

    void TearDown() override
    {
        PHYSFS_unmount(dir.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::string at(const char* name) const { return dir + "/" + name; }

    // A PNG of w x h in the folder, written by the game library itself.
    bool png_make(const char* name, int w, int h)
    {
        ALLEGRO_BITMAP* b = halves_make(w, h, al_map_rgb(255, 0, 0), al_map_rgb(0, 0, 255));
        bool saved = bitmap_save(b, at(name));
        al_destroy_bitmap(b);
        return saved;
    }

    std::string dir;
};

int largest_bitmap()
{
    return al_get_display_option(app_get()->display, ALLEGRO_MAX_BITMAP_SIZE);
}

struct BadFile {
    const char* what;
    std::function<bool(const std::string& path, const std::string& good)> make;
};

// Things that stand at path where an image or a font should be. good is a
// real file of the right kind that a case may link to or copy.
const std::vector<BadFile>& bad_files()
{
    static const std::vector<BadFile> cases = {
        {"FIFO", [](const std::string& path, const std::string&) {
             return mkfifo(path.c_str(), 0644) == 0;
         }},
        {"directory", [](const std::string& path, const std::string&) {
             return mkdir(path.c_str(), 0755) == 0;
         }},
        {"link to /dev/zero", [](const std::string& path, const std::string&) {
             return symlink("/dev/zero", path.c_str()) == 0;
         }},
        {"link to a good file", [](const std::string& path, const std::string& good) {
             return symlink(good.c_str(), path.c_str()) == 0;
         }},
        {"one byte beyond 64 MiB", [](const std::string& path, const std::string& good) {
             // The good file's bytes first, then a hole up to the size.
             std::filesystem::copy_file(good, path);
             return truncate(path.c_str(), ASSET_MAX_BYTES + 1) == 0;
         }},
    };
    return cases;
}

// Each bad file loads as nothing, at once; the good one it stands for loads.
TEST_F(AssetFilesTest, BadFilesLoadAsNothingAndNeverWait)
{
    struct Loader {
        const char* what;
        std::string good;
        std::function<bool(const char* name)> loads; // loads and releases
    };
    const Loader loaders[] = {
        {"image", DATA + "/images/cloud.png",
         [](const char* name) {
             ALLEGRO_BITMAP* b = asset_bitmap_load(name);
             al_destroy_bitmap(b);
             return b != nullptr;
         }},
        {"icon", DATA + "/images/kestovardisplayicon.png",
         [](const char* name) {
             ALLEGRO_BITMAP* b = asset_icon_load(name);
             al_destroy_bitmap(b);
             return b != nullptr;
         }},
        {"font", DATA + "/fonts/times.ttf",
         [](const char* name) {
             ALLEGRO_FONT* f = asset_font_load(name, 25);
             if (f != nullptr)
                 al_destroy_font(f);
             return f != nullptr;
         }},
    };
    for (const Loader& loader : loaders) {
        SCOPED_TRACE(loader.what);
        std::filesystem::copy_file(loader.good, at("good"));
        EXPECT_TRUE(loader.loads("good"));
        for (const BadFile& bad : bad_files()) {
            SCOPED_TRACE(bad.what);
            ASSERT_TRUE(bad.make(at("bad"), loader.good));
            bool loaded = true;
            test_returns_promptly(bad.what, [&] { loaded = loader.loads("bad"); });
            EXPECT_FALSE(loaded);
            std::filesystem::remove(at("bad"));
        }
        std::filesystem::remove(at("good"));
    }
}

// An image wider or higher than the display's largest bitmap would be
// decoded into memory instead (gigabytes for a small file): it is refused.
// One of the largest size loads. A file that is no PNG is refused too.
TEST_F(AssetFilesTest, ImagesBeyondTheLargestBitmapOrNotPngAreRefused)
{
    const int largest = largest_bitmap();
    ASSERT_GT(largest, 0);
    struct Case {
        const char* what;
        int w, h;
        bool loads;
    };
    const Case cases[] = {
        {"widest", largest, 1, true},
        {"one pixel too wide", largest + 1, 1, false},
        {"one pixel too high", 1, largest + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(png_make("probe.png", c.w, c.h));
        ALLEGRO_BITMAP* b = asset_bitmap_load("probe.png");
        EXPECT_EQ(b != nullptr, c.loads);
        if (b != nullptr) {
            EXPECT_EQ(al_get_bitmap_width(b), c.w);
            EXPECT_EQ(al_get_bitmap_height(b), c.h);
            // A bitmap of the display, not a fallback in memory.
            EXPECT_FALSE(al_get_bitmap_flags(b) & ALLEGRO_MEMORY_BITMAP);
        }
        al_destroy_bitmap(b);
    }

    // A BMP under a PNG's name: the game's images are PNGs only.
    ALLEGRO_BITMAP* b = halves_make(8, 8, al_map_rgb(255, 0, 0), al_map_rgb(0, 0, 255));
    ASSERT_TRUE(bitmap_save(b, at("other.bmp")));
    al_destroy_bitmap(b);
    std::filesystem::rename(at("other.bmp"), at("other.png"));
    EXPECT_EQ(asset_bitmap_load("other.png"), nullptr);
}

// An icon larger than ICON_MAX_SIZE on a side is scaled down to it, keeping
// its shape and its picture; a smaller one is left as it is.
TEST_F(AssetFilesTest, LargeIconsAreScaledToFitKeepingTheirShape)
{
    struct Case {
        int w, h;
        int fit_w, fit_h;
    };
    const Case cases[] = {
        {32, 32, 32, 32},
        {128, 100, 128, 100},
        {1000, 500, 128, 64},
        {300, 3000, 12, 128},
        {5000, 1, 128, 1},
    };
    const ALLEGRO_COLOR red = al_map_rgb(255, 0, 0), blue = al_map_rgb(0, 0, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        ALLEGRO_BITMAP* icon = halves_make(c.w, c.h, red, blue);
        ASSERT_NE(icon, nullptr);
        ALLEGRO_BITMAP* fitted = icon_fit(icon);
        ASSERT_NE(fitted, nullptr);
        if (c.w == c.fit_w && c.h == c.fit_h)
            EXPECT_EQ(fitted, icon);
        EXPECT_EQ(al_get_bitmap_width(fitted), c.fit_w);
        EXPECT_EQ(al_get_bitmap_height(fitted), c.fit_h);
        if (c.fit_w >= 4) { // both halves stay where they were
            EXPECT_EQ(pixel_of(fitted, 0, c.fit_h - 1), (std::vector<int>{255, 0, 0, 255}));
            EXPECT_EQ(pixel_of(fitted, c.fit_w - 1, 0), (std::vector<int>{0, 0, 255, 255}));
        }
        al_destroy_bitmap(fitted);
    }

    // Clear pixels do not darken what they are averaged with.
    ALLEGRO_BITMAP* icon = halves_make(512, 512, al_map_rgba(0, 0, 0, 0), al_map_rgb(255, 255, 255));
    ALLEGRO_BITMAP* fitted = icon_fit(icon);
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(pixel_of(fitted, 0, 0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(pixel_of(fitted, 127, 0), (std::vector<int>{255, 255, 255, 255}));
    al_destroy_bitmap(fitted);

    // Loaded from a file.
    ASSERT_TRUE(png_make("icon.png", 1024, 256));
    ALLEGRO_BITMAP* loaded = asset_icon_load("icon.png");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(al_get_bitmap_width(loaded), 128);
    EXPECT_EQ(al_get_bitmap_height(loaded), 32);
    al_destroy_bitmap(loaded);
}

} // namespace
