// Image and font files through the virtual file system: only regular files
// of a sane size are opened, images only as PNGs the display can hold and
// whose decoded size keeps within the image budget, and an icon larger than
// the window system takes is scaled down first. Each test puts its files in
// a fresh temporary folder at the front of the search path.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <physfs.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/assets/asset_files.h"
#include "support/search_path_folder.h"
#include "support/test_files.h"
#include "support/test_only_hooks.h"
#include "support/otf_forge.h"
#include "support/test_support.h"
#include "support/ttf_forge.h"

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

// The bytes of a PNG file, written here rather than by the game library so
// that a test can forge any header and choose interlacing.
class PngBytes {
public:
    // A picture of w x h opaque grey pixels (8-bit RGBA, 128 128 128 255), interlaced (Adam7)
    // or not. With pixels false only the header is real: the image data is
    // empty, and a loader that went on to decode it would fail, after it had
    // made a bitmap of the header's size.
    static std::string make(uint32_t w, uint32_t h, bool interlaced, bool pixels = true)
    {
        std::string header;
        be_append(header, w);
        be_append(header, h);
        header += std::string{8, 6, 0, 0, char(interlaced ? 1 : 0)}; // depth, RGBA, deflate, filter, interlace
        std::string raw;
        if (pixels) {
            // Adam7 sends seven small pictures, each of every dx-th column
            // from x0 and every dy-th row from y0; a plain PNG sends one.
            struct Pass {
                uint32_t x0, y0, dx, dy;
            };
            static const Pass ADAM7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
            static const Pass WHOLE[1] = {{0, 0, 1, 1}};
            for (const Pass& p : interlaced ? std::vector<Pass>(ADAM7, ADAM7 + 7) : std::vector<Pass>(WHOLE, WHOLE + 1)) {
                if (w <= p.x0 || h <= p.y0)
                    continue;
                const uint32_t pw = (w - p.x0 + p.dx - 1) / p.dx, ph = (h - p.y0 + p.dy - 1) / p.dy;
                std::string row(1, '\0'); // no filter
                for (uint32_t x = 0; x < pw; ++x)
                    row += std::string("\x80\x80\x80\xff", 4);
                for (uint32_t y = 0; y < ph; ++y)
                    raw += row;
            }
        }
        return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib_stored(raw)) +
               chunk("IEND", "");
    }

private:
    static void be_append(std::string& out, uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char(v >> shift & 0xFF);
    }

    static std::string chunk(const char* kind, const std::string& data)
    {
        std::string out;
        be_append(out, (uint32_t)data.size());
        const std::string body = kind + data;
        uint32_t crc = 0xFFFFFFFF;
        for (unsigned char c : body) {
            crc ^= c;
            for (int bit = 0; bit < 8; ++bit)
                crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320 : 0);
        }
        be_append(out, ~crc);
        return out.insert(4, body);
    }

    // A zlib stream of stored (uncompressed) blocks.
    static std::string zlib_stored(const std::string& raw)
    {
        std::string out("\x78\x01", 2);
        size_t at = 0;
        do {
            const size_t n = std::min<size_t>(65535, raw.size() - at);
            out += char(at + n == raw.size() ? 1 : 0);
            out += std::string{char(n & 0xFF), char(n >> 8), char(~n & 0xFF), char(~n >> 8 & 0xFF)};
            out += raw.substr(at, n);
            at += n;
        } while (at < raw.size());
        uint32_t a = 1, b = 0;
        for (unsigned char c : raw) {
            a = (a + c) % 65521;
            b = (b + a) % 65521;
        }
        be_append(out, b << 16 | a);
        return out;
    }
};

// Starts the peak anew from the memory resident now.
bool memory_peak_reset()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return bool(clear);
}

class AssetFilesTest : public SearchPathFolderTest {
protected:
    // A PNG of w x h in the folder, written by the game library itself.
    bool png_make(const char* name, int w, int h)
    {
        ALLEGRO_BITMAP* b = halves_make(w, h, al_map_rgb(255, 0, 0), al_map_rgb(0, 0, 255));
        bool saved = bitmap_save(b, at(name));
        al_destroy_bitmap(b);
        return saved;
    }
};

int largest_bitmap()
{
    return al_get_display_option(app_get()->display, ALLEGRO_MAX_BITMAP_SIZE);
}

struct BadFile {
    const char* what;
    std::function<bool(const std::string& path, const std::string& good)> make;
    const char* said; // why the file is not loaded, as the game's lines say it; null: it loads
    bool found = true; // false: the look-up finds it in no folder, which the line then does not name
};

// Things that stand at path where an image or a font should be, and one at
// the edge that loads. good is a real file of the right kind that a case may
// link to or copy.
const std::vector<BadFile>& bad_files()
{
    static const std::vector<BadFile> cases = {
        {"FIFO", [](const std::string& path, const std::string&) { return mkfifo(path.c_str(), 0644) == 0; },
         "not a regular file"},
        {"directory", [](const std::string& path, const std::string&) { return mkdir(path.c_str(), 0755) == 0; },
         "not a regular file"},
        // The search path does not follow symbolic links: the line says so.
        {"link to /dev/zero",
         [](const std::string& path, const std::string&) { return symlink("/dev/zero", path.c_str()) == 0; },
         "a symbolic link, which the game does not follow"},
        {"link to a good file",
         [](const std::string& path, const std::string& good) { return symlink(good.c_str(), path.c_str()) == 0; },
         "a symbolic link, which the game does not follow"},
        {"link to nothing",
         [](const std::string& path, const std::string&) { return symlink("nowhere", path.c_str()) == 0; },
         "a symbolic link, which the game does not follow"},
        {"exactly 64 MiB",
         [](const std::string& path, const std::string& good) {
             // The good file's bytes first, then a hole up to the size.
             std::filesystem::copy_file(good, path);
             return truncate(path.c_str(), ASSET_MAX_BYTES) == 0;
         },
         nullptr},
        {"one byte beyond 64 MiB",
         [](const std::string& path, const std::string& good) {
             std::filesystem::copy_file(good, path);
             return truncate(path.c_str(), ASSET_MAX_BYTES + 1) == 0;
         },
         "larger than 64 MiB"},
        {"missing", [](const std::string&, const std::string&) { return true; }, "no such file", false},
        // The look-up fails for another reason than a missing file.
        {"in a folder that may not be searched",
         [](const std::string& path, const std::string& good) {
             std::filesystem::copy_file(good, path);
             return chmod(std::filesystem::path(path).parent_path().c_str(), S_IRUSR | S_IWUSR) == 0;
         },
         "could not be read", false},
        {"no read permission",
         [](const std::string& path, const std::string& good) {
             std::filesystem::copy_file(good, path);
             return chmod(path.c_str(), 0) == 0;
         },
         "could not be read"},
    };
    return cases;
}

// Sets whether the calling thread passes over files' permissions, as root
// does (the capabilities CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH in its
// effective set). Off, root reads only what a file's permissions let it;
// another user has neither to lose. False when the set cannot be changed.
bool permission_override_set(bool on)
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const uint32_t override = 1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH;
    data[0].effective = on ? data[0].effective | (data[0].permitted & override) : data[0].effective & ~override;
    return syscall(SYS_capset, &header, data) == 0;
}

// Each bad file loads as nothing, at once, with a line that names it and
// says why; the good one it stands for loads, and so does one at the edge
// of the bounds. The files are read with their permissions kept, by root
// too.
TEST_F(AssetFilesTest, BadFilesLoadAsNothingAndNeverWait)
{
    struct Loader {
        const char* what;
        std::string good;
        std::function<bool(const char* name)> loads; // loads and releases
        std::function<std::string()> line;           // what the failed load left to say
        std::string unheld; // what names a file that no folder holds
    };
    const Loader loaders[] = {
        {"image", DATA + "/images/cloud.png",
         [](const char* name) {
             ALLEGRO_BITMAP* b = asset_bitmap_load(name);
             asset_bitmap_destroy(b);
             return b != nullptr;
         },
         [] { return std::string(asset_failed_name()); }, "bad"},
        {"icon", DATA + "/images/kestovardisplayicon.png",
         [](const char* name) {
             ALLEGRO_BITMAP* b = asset_icon_load(name);
             asset_bitmap_destroy(b);
             return b != nullptr;
         },
         [] { return std::string(asset_failed_name()); }, "bad"},
        {"font", DATA + "/fonts/times.ttf",
         [](const char* name) {
             ALLEGRO_FONT* f = asset_font_load(name, 25);
             if (f != nullptr)
                 al_destroy_font(f);
             return f != nullptr;
         },
         [] { return std::string(asset_font_refusal_text()); }, std::string(ASSET_FONT_FOLDER) + "/bad"},
    };
    ASSERT_TRUE(permission_override_set(false));
    struct OverrideBack {
        ~OverrideBack() { permission_override_set(true); }
    } back;
    for (const Loader& loader : loaders) {
        SCOPED_TRACE(loader.what);
        std::filesystem::copy_file(loader.good, at("good"));
        EXPECT_TRUE(loader.loads("good"));
        for (const BadFile& bad : bad_files()) {
            SCOPED_TRACE(bad.what);
            ASSERT_TRUE(bad.make(at("bad"), loader.good));
            bool loaded = false;
            test_returns_promptly(bad.what, [&] { loaded = loader.loads("bad"); });
            chmod(dir.c_str(), S_IRWXU);
            EXPECT_EQ(loaded, bad.said == nullptr) << loader.line();
            if (bad.said != nullptr)
                EXPECT_EQ(loader.line(), (bad.found ? at("bad") : loader.unheld) + ": " + bad.said);
            std::filesystem::remove(at("bad"));
        }
        std::filesystem::remove(at("good"));
    }
}

// A failed image is named as the game looked it up, for the line that says
// why the game ends: with the folder of the search path that holds it, bare
// (and said to be missing) when none does. An image that loads afterwards
// leaves the name.
TEST_F(AssetFilesTest, AFailedImageIsNamedWithItsFolder)
{
    ASSERT_TRUE(file_write("empty.png", ""));
    ASSERT_TRUE(png_make("good.png", 4, 4));
    struct Case {
        const char* load;
        std::string named;
    };
    const Case cases[] = {
        {"empty.png", at("empty.png")},
        {"nowhere.png", "nowhere.png: no such file"},
        {"good.png", "nowhere.png: no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.load);
        asset_bitmap_destroy(asset_bitmap_load(c.load));
        EXPECT_EQ(asset_failed_name(), c.named);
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
        asset_bitmap_destroy(b);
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
    asset_bitmap_destroy(loaded);
}

// The bound on one image, shrunk so that small pictures meet it: an image
// whose decoded size is at the bound loads, however long and thin; one
// pixel more on a side is refused, and an interlaced one, which is decoded
// twice over, counts twice. The icon is held to the same bound while it is
// decoded, and afterwards only its scaled copy counts. While an image is
// alive its decoded size counts; destroyed, it is given back.
TEST_F(AssetFilesTest, AnImageAtTheBoundLoadsAndOnePixelMoreIsRefused)
{
    const int64_t BOUND = ASSET_PIXEL_BYTES * 128 * 128;
    const ImageBudget before = asset_image_budget_set({BOUND, 4 * BOUND});
    // How the bitmap comes: loaded, loaded as the icon, or made to draw into
    // (a bitmap the game draws through, as the buttons' canvas, is held to
    // the same bound).
    enum Kind { IMAGE, ICON, MADE };
    struct Case {
        const char* what;
        uint32_t w, h;
        bool interlaced;
        Kind kind;
        bool loads;
    };
    const Case cases[] = {
        {"square at the bound", 128, 128, false, IMAGE, true},
        {"one column more", 129, 128, false, IMAGE, false},
        {"one row more", 128, 129, false, IMAGE, false},
        {"long and thin at the bound", 4096, 4, false, IMAGE, true},
        {"long and thin, one column more", 4097, 4, false, IMAGE, false},
        {"interlaced, half the bound", 128, 64, true, IMAGE, true},
        {"interlaced, one row more", 128, 65, true, IMAGE, false},
        {"icon at the bound", 512, 32, false, ICON, true},
        {"icon, one row more", 512, 33, false, ICON, false},
        {"made at the bound", 128, 128, false, MADE, true},
        {"made, one column more", 129, 128, false, MADE, false},
        {"made with sides whose product overflows", 0x10000, 0x10000, false, MADE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(file_write("probe.png", PngBytes::make(c.kind == MADE ? 1 : c.w, c.kind == MADE ? 1 : c.h,
                                                           c.interlaced)));
        const int64_t alive = asset_images_bytes();
        ALLEGRO_BITMAP* b = c.kind == ICON   ? asset_icon_load("probe.png")
                            : c.kind == MADE ? asset_bitmap_create((int)c.w, (int)c.h)
                                             : asset_bitmap_load("probe.png");
        EXPECT_EQ(b != nullptr, c.loads);
        if (b != nullptr) {
            const int w = al_get_bitmap_width(b), h = al_get_bitmap_height(b);
            if (c.kind != ICON) {
                EXPECT_EQ(w, (int)c.w);
                EXPECT_EQ(h, (int)c.h);
            }
            if (c.kind == IMAGE)
                EXPECT_EQ(pixel_of(b, w - 1, h - 1), (std::vector<int>{128, 128, 128, 255}));
            EXPECT_EQ(asset_images_bytes(), alive + ASSET_PIXEL_BYTES * w * h);
        }
        asset_bitmap_destroy(b);
        EXPECT_EQ(asset_images_bytes(), alive);
    }
    asset_image_budget_set(before);
}

// The total counts the images alive: a load that would take them past it is
// refused, also when it is small; destroying one lets the load succeed.
TEST_F(AssetFilesTest, LoadsPastTheTotalAreRefusedUntilAnImageIsDestroyed)
{
    const int64_t BOUND = ASSET_PIXEL_BYTES * 128 * 128;
    // The images that the process holds already, and three at the bound.
    const ImageBudget before = asset_image_budget_set({BOUND, asset_images_bytes() + 3 * BOUND});
    ASSERT_TRUE(file_write("large.png", PngBytes::make(128, 128, false)));
    ASSERT_TRUE(file_write("small.png", PngBytes::make(1, 1, false)));
    ALLEGRO_BITMAP* large[3];
    for (ALLEGRO_BITMAP*& b : large) {
        b = asset_bitmap_load("large.png");
        ASSERT_NE(b, nullptr);
    }
    EXPECT_EQ(asset_bitmap_load("small.png"), nullptr) << "one pixel past the total";

    asset_bitmap_destroy(large[1]);
    // A bitmap made to draw into takes the share as a load would.
    ALLEGRO_BITMAP* made = asset_bitmap_create(128, 128);
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(asset_bitmap_load("small.png"), nullptr);
    EXPECT_EQ(asset_bitmap_create(1, 1), nullptr);
    asset_bitmap_destroy(made);
    large[1] = asset_bitmap_load("large.png");
    EXPECT_NE(large[1], nullptr) << "the destroyed image's share came back";
    EXPECT_EQ(asset_bitmap_load("small.png"), nullptr);

    // The scaled icon holds only its own size: the original's share is back.
    asset_bitmap_destroy(large[2]);
    ASSERT_TRUE(file_write("icon.png", PngBytes::make(512, 32, false)));
    ALLEGRO_BITMAP* icon = asset_icon_load("icon.png");
    ASSERT_NE(icon, nullptr);
    ALLEGRO_BITMAP* small = asset_bitmap_load("small.png");
    EXPECT_NE(small, nullptr);

    for (ALLEGRO_BITMAP* b : {large[0], large[1], icon, small})
        asset_bitmap_destroy(b);
    asset_image_budget_set(before);
}

// What this process's children whose exit it has taken used: processor
// time, in seconds, and pages of memory they touched, each counted by the
// kernel as a page fault when first touched (once in all for a page that a
// child keeps).
struct ChildrenUse {
    double cpu;
    long faults;
};

ChildrenUse children_use()
{
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return {(double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec * 1e-6 + (double)usage.ru_stime.tv_sec +
                (double)usage.ru_stime.tv_usec * 1e-6,
            usage.ru_minflt + usage.ru_majflt};
}

// Fonts measured glyph by glyph at the game's size before any glyph is
// drawn, in a measuring program of the game's own. A font is refused when
// one glyph is larger than a glyph page of the largest size may hold, when
// its glyphs could fill more pages than the bound in some order of drawing,
// or when FreeType cannot lay them all out in time (a glyph of copies of
// copies of itself keeps it busy for ever, or nests deeper than the stack)
// or within the measuring program's memory (a small font can make FreeType
// allocate gigabytes as it opens it, or as its first glyph loads), or when
// FreeType would lay the glyphs out with their own instructions (a font it
// classes as tricky, by its family name: measured alone, a glyph does not
// tell its size after another; refused before its first glyph, however
// hostile, is loaded), or when one lookup of its kerning could compare more
// pairs than the bound (FreeType searches a subtable whose pairs are out of
// order pair by pair, for every two neighbouring characters drawn), and the
// refusal says which, with the bounds the
// README gives. Whatever the font's header claims, the glyphs decide: a
// glyph too tall alone is too large, and one thinner than a pixel still
// takes a pixel of the pages. Too slow comes only once the time is used
// up. Each answer comes within the time bound, and the measuring program
// never touches more memory than its bound, nor the game the memory the
// glyphs would take. A font that loads draws its glyphs at the size
// measured; the game's own two fonts load.
TEST_F(AssetFilesTest, FontsAreMeasuredGlyphByGlyphBeforeAnyIsDrawn)
{
    const int SIZE = 25;
    // At SIZE units to the em a unit is a pixel: a glyph of FONT_GLYPH_MAX_SIDE
    // units is a glyph box of FONT_GLYPH_MAX_SIDE pixels.
    const int SIDE = FONT_GLYPH_MAX_SIDE;
    // The most glyphs of n x n pixels whose pages stay within the bound.
    const auto filling = [](int n) {
        FontPages pages = {0, 0, 0, 0};
        int glyphs = 0;
        for (;; ++glyphs) {
            FontPages more = pages;
            font_pages_add(&more, n, n);
            if (font_pages_bound(&more) > FONT_PAGES_MAX_PIXELS)
                return glyphs;
            pages = more;
        }
    };
    const int FILLING = filling(SIDE);
    const int SMALL = 10;
    const int FONT_DICTS = 256;
    // Far more than the bound, and than FreeType fills within the time.
    const OtfForgeSpec HUNGRY = {FONT_DICTS,
                                 (uint32_t)(64 * FONT_CHECK_MAX_MEMORY / (FONT_DICTS * OTF_FORGE_SUBR_BYTES))};
    const auto forged = [](TtfForgeSpec spec) { return ttf_forge(spec); };
    // 'E' 500 pixels taller once 'N' is drawn (124x624, still a glyph the
    // game library can draw), by the glyphs' own instructions alone: nothing
    // for the stripping to take out, in a font named so that FreeType
    // classes it as tricky.
    const auto tricky_growing = [](const char* family) {
        return ttf_forge({16, 96, 79, false, 0, 500, 0, family, true});
    };
    const auto game_font = [](const char* name) { return test_file_read((DATA + "/fonts/" + name).c_str()); };
    // Small glyphs, and a kern table of subtables of as many pairs each.
    const auto kerned = [](int subtables, int pairs, bool ordered) {
        return ttf_forge({.units_per_em = SIZE, .square = SMALL, .kern_subtables = subtables, .kern_pairs = pairs,
                          .kern_ordered = ordered});
    };
    // The most pairs a subtable's 16-bit length holds.
    const int FULL = 10920;
    // What a lookup costs in n subtables of pairs each, in order or not.
    const auto kerning_cost = [](int64_t n, int64_t pairs, bool ordered) {
        return n * (FONT_KERNING_SUBTABLE_PS + (ordered ? std::bit_width((uint64_t)pairs) * FONT_KERNING_STEP_PS
                                                        : pairs * FONT_KERNING_PAIR_PS + FONT_KERNING_PAIRS_END_PS));
    };
    // A kern table written as it is, in a font of small glyphs.
    const auto kern_font = [](const std::string& kern) {
        return ttf_forge({.units_per_em = SIZE, .square = SMALL, .kern = kern});
    };
    // Subtables of FULL pairs out of order: 31 of the longest length, whose
    // last byte no pair takes, and a 32nd whose last pair is the last that
    // FreeType can compare in any table.
    using ttf_forge_detail::kern_subtable, ttf_forge_detail::kern_table, ttf_forge_detail::KERN_DESCENDING;
    const std::string longest = kern_subtable(FULL, KERN_DESCENDING, 1, -1, 1);
    std::vector<std::string> to_last_pair(31, longest);
    to_last_pair.push_back(kern_subtable(FULL, KERN_DESCENDING));
    // Subtables of the longest length filling the file to the game's bound,
    // some 2 MiB of them within FreeType's 32 and 62 MiB more; out of
    // memory if measured whole.
    const auto filling_the_file = [&] {
        const int64_t rest = (int64_t)kern_font(std::string(4, '\0')).size() - 4;
        const int64_t room = (ASSET_MAX_BYTES - rest) / 4 * 4;
        const int64_t n = (room - FONT_KERN_HEADER_BYTES) / (int64_t)longest.size();
        std::string kern = kern_table({}, (int)n);
        for (int64_t i = 0; i < n; ++i)
            kern += longest;
        kern.resize((size_t)room, '\0');
        return kern_font(kern);
    };
    // At the bound: the most pairs of one subtable out of order, and the
    // most ordered subtables of FULL pairs.
    const int AT_BOUND = (int)((FONT_KERNING_MAX_PS - kerning_cost(1, 0, false)) / FONT_KERNING_PAIR_PS);
    const int ORDERED_AT_BOUND = (int)(FONT_KERNING_MAX_PS / kerning_cost(1, FULL, true));
    // Glyph 0 of copies of copies of the glyphs after it, so that the first
    // glyph measured is already hostile; only a space in the cmap, which
    // keeps the auto-hinter's look at the letters off them.
    const auto copies_first = [](int fan_out, const char* family) {
        TtfForgeSpec spec = {SIZE, 64, SIDE, false, fan_out, 0, 0, family};
        spec.copies = TTF_FORGE_COPIES_AFTER;
        spec.characters = 1;
        return ttf_forge(spec);
    };
    // Work no machine finishes within the font's time, in either build:
    // 32766 glyphs of 512 copies of a glyph of 512 copies of an empty one,
    // 8.6 billion loads of a glyph. A load costs FreeType about 50 ns here
    // (a call of its glyph loader that finds the glyph in loca); at a
    // hundredth of that, a cycle or two of any processor, the work would
    // still take 4.3 s. Each glyph lists 262,656 copies, 12.6 MB as FreeType
    // keeps them, well within the measuring program's memory, and nests two
    // deep. Only a space in the cmap: the work is the glyphs', each measured
    // once.
    const auto endless_work = [] {
        TtfForgeSpec spec = {SIZE, 65535, SIDE, false, 512};
        spec.copies = TTF_FORGE_COPIES_OF_ONE;
        spec.characters = 1;
        return ttf_forge(spec);
    };
    // The lines of the refusals, with the figures the README gives.
    const std::string SLOW = "its glyphs could not be measured within 2 s of CPU time";
    const std::string NO_MEMORY = "its glyphs could not be measured within 64 MiB of memory";
    const std::string NO_ANSWER = "the measuring program gave no answer within the wait of 8 s";
    const std::string ENDED = "the measuring program ended before it answered";
    const std::string TRICKY = "FreeType would run the font's own glyph programs (a font it classes as tricky)";
    const auto too_large = [](int w, int h) {
        return "a glyph of " + std::to_string(w) + "x" + std::to_string(h) + " pixels, larger than 124x124";
    };
    // The pages that n glyphs of w x h pixels could fill, counted as the bound does.
    const auto too_many = [](int n, int w, int h) {
        FontPages pages = {0, 0, 0, 0};
        for (int i = 0; i < n; ++i)
            font_pages_add(&pages, w, h);
        return "its glyphs could fill " + std::to_string(font_pages_bound(&pages)) +
               " pixels of glyph pages, more than 16777216";
    };
    const auto kerning_line = [&](int n, int pairs, bool ordered) {
        return "its kerning could cost FreeType " + std::to_string(kerning_cost(n, pairs, ordered)) +
               " ps a lookup, more than 473484 ps";
    };
    struct Case {
        const char* what;
        std::string bytes;
        FontVerdict verdict;
        std::string line; // what the refusal says after the font's name
        int side; // the glyph box of 'E' once 'N' is drawn, should the font load; 0: not checked
        bool child_signal_ignored = false; // as a launcher may leave SIGCHLD
        // Another verdict that may come first: a glyph nested past the
        // stack is met within the time on a fast build, after it on a slow
        // one (the sanitizers'); copies of copies take memory as they take
        // time, and run out of either first as the machine goes; without
        // the memory bound (the sanitizers') a font that takes gigabytes
        // to open runs out of time.
        FontVerdict or_else = FONT_FITS;
    };
    // Without the memory bound a font that runs out of it runs out of time.
    const FontVerdict NO_MEMORY_OR_ELSE = FONT_CHECK_MEMORY_BOUNDED ? FONT_FITS : FONT_TOO_SLOW;
    const Case cases[] = {
        {"glyphs that no machine measures within the time", endless_work(), FONT_TOO_SLOW, SLOW, 0},
        {"the game's times.ttf", game_font("times.ttf"), FONT_FITS, "", 0},
        {"the game's impact.ttf", game_font("impact.ttf"), FONT_FITS, "", 0},
        {"the game's times.ttf with SIGCHLD ignored", game_font("times.ttf"), FONT_FITS, "", 0, true},
        {"glyphs at the largest side", forged({SIZE, 96, SIDE}), FONT_FITS, "", SIDE},
        {"glyphs one pixel larger", forged({SIZE, 96, SIDE + 1}), FONT_GLYPH_TOO_LARGE, too_large(125, 125), 0},
        {"2700 units to an em of 16: glyphs of 4219 pixels", forged({16, 96, 2700}), FONT_GLYPH_TOO_LARGE,
         too_large(4219, 4219), 0},
        {"20000 units to an em of 16: larger than any glyph page", forged({16, 96, 20000}), FONT_GLYPH_TOO_LARGE,
         too_large(31250, 31250), 0},
        {"a header that claims glyphs of one unit", forged({16, 96, 2700, true}), FONT_GLYPH_TOO_LARGE,
         too_large(4219, 4219), 0},
        {"glyphs 5 pixels wide and 200 tall", forged({SIZE, 96, 200, false, 0, 0, 5}), FONT_GLYPH_TOO_LARGE,
         too_large(5, 200), 0},
        {"glyphs at the largest side filling the pages", forged({SIZE, FILLING, SIDE}), FONT_FITS, "", SIDE},
        {"one glyph more", forged({SIZE, FILLING + 1, SIDE}), FONT_PAGES_TOO_MANY, too_many(FILLING + 1, SIDE, SIDE),
         0},
        {"small glyphs filling the pages", forged({SIZE, filling(SMALL), SMALL}), FONT_FITS, "", SMALL},
        {"65535 glyphs filling more than the pages", forged({SIZE, 65535, 13}), FONT_PAGES_TOO_MANY,
         too_many(65535, 13, 13), 0},
        // Hinted a pixel taller.
        {"14400 glyphs 5 pixels wide and 120 tall", forged({SIZE, 14400, 120, false, 0, 0, 5}), FONT_PAGES_TOO_MANY,
         too_many(14400, 5, 121), 0},
        // A unit is a tenth of a pixel: each glyph still takes a pixel.
        {"14400 glyphs a tenth of a pixel wide and 120 tall", forged({10 * SIZE, 14400, 1200, false, 0, 0, 1}),
         FONT_PAGES_TOO_MANY, too_many(14400, 1, 120), 0},
        {"hinting that makes 'E' 32000 pixels taller once 'N' is drawn", forged({16, 96, 79, false, 0, 32000}),
         FONT_FITS, "", SIDE},
        {"'E' taller after 'N' by its own instructions, in a font named MingLiU", tricky_growing("MingLiU"),
         FONT_TRICKY, TRICKY, SIDE},
        {"the same named DFKai-SB", tricky_growing("DFKai-SB"), FONT_TRICKY, TRICKY, SIDE},
        {"plain glyphs in a font named PMingLiU", forged({SIZE, 96, SIDE, false, 0, 0, 0, "PMingLiU"}), FONT_TRICKY,
         TRICKY, SIDE},
        // A first glyph whose copies of copies no machine loads within the
        // time: a font refused only after loading it would be too slow.
        {"copies of copies as the first glyph, in a font named MingLiU", copies_first(2, "MingLiU"), FONT_TRICKY,
         TRICKY, 0},
        {"copies of copies of an empty glyph", forged({SIZE, 64, SIDE, false, 2}), FONT_TOO_SLOW, SLOW, 0, false,
         FONT_OUT_OF_MEMORY},
        {"a first glyph of copies of copies that runs out of memory as it loads", copies_first(4096, ""),
         FONT_OUT_OF_MEMORY, NO_MEMORY, 0, false, NO_MEMORY_OR_ELSE},
        {"Font DICTs sharing local Subrs that take gigabytes to open", otf_forge(HUNGRY), FONT_OUT_OF_MEMORY,
         NO_MEMORY, 0, false, NO_MEMORY_OR_ELSE},
        {"copies nested 65534 deep", forged({SIZE, 65535, SIDE, false, 1}), FONT_MEASURING_ENDED, ENDED, 0, false,
         FONT_TOO_SLOW},
        {"32 kern subtables of 10920 pairs out of order", kerned(32, FULL, false), FONT_KERNING_TOO_SLOW,
         kerning_line(32, FULL, false), 0},
        {"32 such subtables, 31 of the longest length: the last pair FreeType compares",
         kern_font(kern_table(to_last_pair)), FONT_KERNING_TOO_SLOW, kerning_line(32, FULL, false), 0},
        {"such subtables of the longest length filling the file to 64 MiB: FreeType keeps 32", filling_the_file(),
         FONT_KERNING_TOO_SLOW, kerning_line(32, FULL, false), 0},
        {"kern subtables of 10920 pairs in order, as many as fit", kerned(ORDERED_AT_BOUND, FULL, true), FONT_FITS,
         "", SMALL},
        {"one subtable more", kerned(ORDERED_AT_BOUND + 1, FULL, true), FONT_KERNING_TOO_SLOW,
         kerning_line(ORDERED_AT_BOUND + 1, FULL, true), 0},
        {"kern pairs out of order, as many as fit", kerned(1, AT_BOUND, false), FONT_FITS, "", SMALL},
        {"one pair more", kerned(1, AT_BOUND + 1, false), FONT_KERNING_TOO_SLOW, kerning_line(1, AT_BOUND + 1, false),
         0},
        // As fonts-povray's timrom.ttf keeps its pairs.
        {"one kern subtable of 306 pairs out of order", kerned(1, 306, false), FONT_FITS, "", SMALL},
        // Tricky comes first, before the kerning is judged.
        {"32 kern subtables of 10920 pairs out of order, in a font named MingLiU",
         ttf_forge({.units_per_em = SIZE, .square = SMALL, .family = "MingLiU", .kern_subtables = 32,
                    .kern_pairs = FULL, .kern_ordered = false}),
         FONT_TRICKY, TRICKY, 0},
        {"no font at all", std::string(4096, 'x'), FONT_NOT_TRUETYPE, "not a TrueType or OpenType font", 0},
        {"a font cut short", game_font("times.ttf").substr(0, 2000), FONT_UNREADABLE, "FreeType cannot read it", 0},
    };
    // The line of a verdict that may come in place of a row's own.
    const auto line_of = [&](const Case& c, FontVerdict given) {
        return given == c.verdict              ? c.line
               : given == FONT_TOO_SLOW        ? SLOW
               : given == FONT_OUT_OF_MEMORY   ? NO_MEMORY
               : given == FONT_NO_ANSWER       ? NO_ANSWER
               : given == FONT_MEASURING_ENDED ? ENDED
                                               : std::string();
    };
    // The pages the measuring program may touch: those it touches to start
    // and measure the game's own fonts, as at every start of the game, and
    // its memory bound beyond them. A page is counted when it is first
    // touched, and again when touched after it was given back: the count is
    // at least the most memory it held.
    const char* const own_fonts[] = {"times.ttf", "impact.ttf"};
    for (const char* name : own_fonts)
        ASSERT_TRUE(file_write(name, game_font(name)));
    const ChildrenUse started = children_use();
    asset_fonts_measure_start(own_fonts, 2, SIZE);
    for (const char* name : own_fonts) {
        ALLEGRO_FONT* font = asset_font_load(name, SIZE);
        ASSERT_NE(font, nullptr) << asset_font_refusal_text();
        al_destroy_font(font);
    }
    const long touched_most = children_use().faults - started.faults + FONT_CHECK_MAX_MEMORY / getpagesize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        ASSERT_TRUE(file_write("probe.ttf", c.bytes));
        ASSERT_TRUE(memory_peak_reset());
        const int64_t resident = test_memory_of("VmRSS");
        ALLEGRO_FONT* font = nullptr;
        struct sigaction child_signal = {}, before = {};
        child_signal.sa_handler = c.child_signal_ignored ? SIG_IGN : SIG_DFL;
        sigaction(SIGCHLD, &child_signal, &before);
        const ChildrenUse use_before = children_use();
        test_returns_within((int)(FONT_CHECK_MAX_WAIT_SECONDS + TEST_HANG_SECONDS), c.what,
                            [&] { font = asset_font_load("probe.ttf", SIZE); });
        sigaction(SIGCHLD, &before, nullptr);
        const double cpu = children_use().cpu - use_before.cpu;
        const long faults = children_use().faults - use_before.faults;
        // The program stops itself once the font's own time of work is up,
        // whatever the machine's pace; the backstop for all the fonts of a
        // run comes later.
        EXPECT_LT(cpu, FONT_CHECK_MAX_SECONDS + 0.5);
        const FontVerdict given = font != nullptr ? FONT_FITS : asset_font_refusal().verdict;
        EXPECT_TRUE(font != nullptr || given != FONT_FITS) << asset_font_refusal_text();
        // A measuring that works until one of its bounds ends it can be
        // starved of the processor (two busy cores, the sanitizers' build)
        // until the game's wait runs out first: refused all the same, as a
        // program that gave no answer.
        const bool works_to_a_bound = c.verdict == FONT_TOO_SLOW || c.verdict == FONT_OUT_OF_MEMORY ||
                                      c.verdict == FONT_MEASURING_ENDED || c.or_else == FONT_TOO_SLOW;
        const bool starved = works_to_a_bound && given == FONT_NO_ANSWER;
        if (!(c.or_else != FONT_FITS && given == c.or_else) && !starved)
            EXPECT_EQ((int)given, (int)c.verdict) << asset_font_refusal_text();
        if (given != FONT_FITS)
            EXPECT_EQ(asset_font_refusal_text(), at("probe.ttf") + ": " + line_of(c, given));
        // Too slow only once the font's time is used up.
        if (given == FONT_TOO_SLOW)
            EXPECT_GE(cpu, FONT_CHECK_MAX_SECONDS);
        if (FONT_CHECK_MEMORY_BOUNDED)
            EXPECT_LE(faults, touched_most) << "pages the measuring program touched";
        // The measuring's memory is the measuring program's; the game holds
        // the font's bytes.
        EXPECT_LT(test_memory_of("VmHWM"), resident + 64 * 1024 * 1024 + (int64_t)c.bytes.size());
        if (font != nullptr && c.side > 0) {
            // Drawn in any order, a glyph keeps the size it was measured at.
            al_draw_text(font, al_map_rgb(0, 0, 0), 0, 0, 0, "N");
            int x, y, w, h;
            ASSERT_TRUE(al_get_glyph_dimensions(font, 'E', &x, &y, &w, &h));
            EXPECT_EQ(w, c.side);
            EXPECT_EQ(h, c.side);
        }
        if (font != nullptr)
            al_destroy_font(font);
    }
}

// Headers that claim more than the game's own bound: a small file with a
// forged size, where the old limit (the largest bitmap) let the loader
// make a bitmap of the claimed size before the missing pixels stopped it.
// Each is refused at once, and the process's memory does not grow by
// anything near the claimed size.
TEST_F(AssetFilesTest, HeadersClaimingMoreThanTheBoundAreRefusedUndecoded)
{
    ASSERT_EQ(asset_image_budget_set({ASSET_IMAGE_MAX_BYTES, ASSET_IMAGES_MAX_BYTES}).image_bytes,
              ASSET_IMAGE_MAX_BYTES);
    struct Case {
        const char* what;
        uint32_t w, h;
        bool interlaced;
    };
    const Case cases[] = {
        {"one row past the bound", 8000, 8001, false},
        {"one column past the bound", 8001, 8000, false},
        {"16000x16000", 16000, 16000, false},
        {"the largest bitmap", 16384, 16384, false},
        {"sides whose product overflows", 0xFFFFFFFF, 0xFFFFFFFF, false},
        {"interlaced at the bound", 8000, 8000, true},
        {"interlaced, just past half the bound", 5657, 5657, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(file_write("bomb.png", PngBytes::make(c.w, c.h, c.interlaced, false)));
        for (bool icon : {false, true}) {
            SCOPED_TRACE(icon ? "icon" : "image");
            ASSERT_TRUE(memory_peak_reset());
            const int64_t resident = test_memory_of("VmRSS");
            ALLEGRO_BITMAP* b = nullptr;
            test_returns_promptly(c.what, [&] { b = icon ? asset_icon_load("bomb.png") : asset_bitmap_load("bomb.png"); });
            EXPECT_EQ(b, nullptr);
            asset_bitmap_destroy(b);
            // Decoding would have taken 244 MiB at the least.
            EXPECT_LT(test_memory_of("VmHWM"), resident + 64 * 1024 * 1024);
        }
    }
}

} // namespace
