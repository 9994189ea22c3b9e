// The glyph pages the game library really fills, against the measuring's
// bound: fonts whose glyphs are drawn one by one in several orders (by
// character, backwards, smallest first, largest first), each into a font
// of its own as the game loads it. Whatever the order, the pages made stay
// within what the measuring counted for the font. Some fonts fill pages
// close to the bound: cells that waste the ends of every row fill more
// pixels of pages than the cells cover, and a last page opened by a single
// glyph costs a whole page.
#define ALLEGRO_UNSTABLE // al_get_glyph: the page a glyph went onto
#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/assets/font_file.h"
#include "core/assets/font_glyphs.h"
#include "support/test_files.h"
#include "support/test_support.h"
#include "support/ttf_forge.h"

namespace {

const int SIZE = 25;

std::string game_font(const char* name)
{
    return test_file_read((std::string(KESTOVAR_DATA_DIR) + "/fonts/" + name).c_str());
}

// The font from its bytes with the hinting taken out, as the game loads it.
ALLEGRO_FONT* font_load(const std::string& bytes)
{
    FontBytes* b = new FontBytes{static_cast<unsigned char*>(std::malloc(bytes.size())), (int64_t)bytes.size(), 0};
    std::memcpy(b->data, bytes.data(), bytes.size());
    if (!font_hinting_strip(b->data, b->size)) {
        font_bytes_free(b);
        return nullptr;
    }
    ALLEGRO_FILE* file = font_bytes_file(b);
    return file != nullptr ? al_load_ttf_font_f(file, "probe.ttf", SIZE, 0) : nullptr;
}

// The most glyphs of w x h pixels whose pages stay within the bound.
int filling(int w, int h)
{
    FontPages pages = {0, 0, 0, 0};
    for (int glyphs = 0;; ++glyphs) {
        FontPages more = pages;
        font_pages_add(&more, w, h);
        if (font_pages_bound(&more) > FONT_PAGES_MAX_PIXELS)
            return glyphs;
        pages = more;
    }
}

// The glyph count of a font of glyphs w x h pixels that fill `pages` pages
// and open one more with a single glyph. Every glyph is drawn, glyph 0 too:
// the game library draws it for every character the font lacks. Cells go
// side by side on a page with nothing between them.
int pages_and_one(int w, int h, int pages)
{
    const int64_t side = font_page_side(w, h);
    return (int)(pages * (side / font_cell_side(w)) * (side / font_cell_side(h)) + 1);
}

struct Sized {
    int codepoint;
    int w;
    int h;
};

TEST(FontPagesTest, PagesStayWithinTheMeasuredBoundInEveryOrder)
{
    ASSERT_NE(test_app(), nullptr) << "no display";
    struct Font {
        const char* what;
        std::string bytes;
    };
    const Font fonts[] = {
        {"the game's times.ttf", game_font("times.ttf")},
        {"the game's impact.ttf", game_font("impact.ttf")},
        {"1500 glyphs 5 pixels wide and 120 tall", ttf_forge({SIZE, 1500, 120, false, 0, 0, 5})},
        {"10000 glyphs of 10 pixels", ttf_forge({SIZE, 10000, 10})},
        {"glyphs of 10 pixels at the bound", ttf_forge({SIZE, filling(10, 10), 10})},
        {"glyphs of 124 pixels at the bound", ttf_forge({SIZE, filling(124, 124), 124})},
        // Cells of 20 pixels on pages of 512: 12 pixels left at the end of
        // every row and below the last.
        {"glyphs of 13 pixels filling four pages and one glyph", ttf_forge({SIZE, pages_and_one(13, 13, 4), 13})},
        // Less than half a page: the last page is all they fill.
        {"96 glyphs of 10 pixels", ttf_forge({SIZE, 96, 10})},
    };
    using Order = std::function<bool(const Sized&, const Sized&)>;
    const std::pair<const char*, Order> orders[] = {
        {"by character", [](const Sized& a, const Sized& b) { return a.codepoint < b.codepoint; }},
        {"backwards", [](const Sized& a, const Sized& b) { return a.codepoint > b.codepoint; }},
        {"smallest first",
         [](const Sized& a, const Sized& b) { return std::max(a.w, a.h) < std::max(b.w, b.h); }},
        {"largest first",
         [](const Sized& a, const Sized& b) { return std::max(a.w, a.h) > std::max(b.w, b.h); }},
        {"tallest first", [](const Sized& a, const Sized& b) { return a.h > b.h; }},
    };
    for (const Font& f : fonts) {
        SCOPED_TRACE(f.what);
        std::string stripped = f.bytes;
        ASSERT_TRUE(font_hinting_strip(reinterpret_cast<unsigned char*>(stripped.data()), (int64_t)stripped.size()));
        const FontMeasure measure =
            font_glyphs_measure(reinterpret_cast<const unsigned char*>(stripped.data()), stripped.size(), SIZE);
        ASSERT_EQ((int)measure.verdict, (int)FONT_FITS);

        // Every character's glyph size, from a font of its own (measuring a
        // glyph puts it on a page too).
        std::vector<Sized> glyphs;
        ALLEGRO_FONT* sizing = font_load(f.bytes);
        ASSERT_NE(sizing, nullptr);
        for (int c = 0x20; c <= 0xFFFF; ++c) {
            int x, y, w, h;
            if (al_get_glyph_dimensions(sizing, c, &x, &y, &w, &h) && w > 0 && h > 0)
                glyphs.push_back({c, w, h});
        }
        al_destroy_font(sizing);

        for (const auto& [name, order] : orders) {
            SCOPED_TRACE(name);
            std::stable_sort(glyphs.begin(), glyphs.end(), order);
            ALLEGRO_FONT* font = font_load(f.bytes);
            ASSERT_NE(font, nullptr);
            std::set<ALLEGRO_BITMAP*> pages;
            int64_t pixels = 0;
            for (const Sized& g : glyphs) {
                ALLEGRO_GLYPH glyph;
                if (al_get_glyph(font, -1, g.codepoint, &glyph) && glyph.bitmap != nullptr &&
                    pages.insert(glyph.bitmap).second)
                    pixels += (int64_t)al_get_bitmap_width(glyph.bitmap) * al_get_bitmap_height(glyph.bitmap);
            }
            al_destroy_font(font);
            std::printf("%s, %s: %zu pages, %lld pixels of the bound's %lld (%.0f%%)\n", f.what, name, pages.size(),
                        (long long)pixels, (long long)measure.pages, 100.0 * (double)pixels / (double)measure.pages);
            EXPECT_LE(pixels, measure.pages);
        }
    }
}

} // namespace
