// What a font's glyphs would cost the game once drawn, measured with
// FreeType before the game library draws any of them. Run by the measuring
// program (font_measurer_main.cpp), never in the game's own process: a
// hostile font can keep FreeType busy for ever or nest past the stack.
#pragma once

#include <cstddef>
#include <cstdint>

// The game library keeps each glyph it has drawn on a glyph page, a bitmap
// it makes when a glyph no longer fits the last one. A glyph takes a cell of
// its box plus FONT_GLYPH_MARGIN pixels on each axis, rounded up to a whole
// FONT_CELL_ROUNDING; cells go left to right in rows as tall as their
// tallest cell, the next row starting below it (rounded the same way). A
// page is a square, a power of two at least 16 cells of the glyph that
// opens it wide, from FONT_PAGE_MIN_SIDE to FONT_PAGE_LIMIT_SIDE; a glyph
// too large for a page of FONT_PAGE_LIMIT_SIDE is drawn anew at every
// drawing. Measured, a page of 1024 pixels costs the game 23 MiB, of 2048
// 35 MiB, of 4096 83 MiB and of 8192 275 MiB. The game's own fonts at 25
// pixels: the largest glyph box is 32x31 (times.ttf), and 49x33 in the other
// font, both on pages of 1024.
constexpr int FONT_GLYPH_MARGIN = 4;
constexpr int FONT_CELL_ROUNDING = 4;
constexpr int FONT_PAGE_MIN_SIDE = 256;
constexpr int FONT_PAGE_LIMIT_SIDE = 8192;
constexpr int FONT_PAGE_GLYPHS_ACROSS = 16;

// The largest page a font may make.
constexpr int FONT_PAGE_MAX_SIDE = 2048;

// The largest glyph, on each side: the largest whose cell opens no page
// larger than FONT_PAGE_MAX_SIDE, two and a half times the widest glyph of
// the game's fonts and nearly four times the tallest. A glyph one pixel
// larger would take a page of 4096.
constexpr int FONT_GLYPH_MAX_SIDE = FONT_PAGE_MAX_SIDE / FONT_PAGE_GLYPHS_ACROSS - FONT_GLYPH_MARGIN;

// The glyph pages that the font's glyphs may fill, each drawn once in any
// order (the game draws the score files' text, so any glyph can be drawn in
// any order): font_pages_bound's count may be at most this, four pages of
// FONT_PAGE_MAX_SIDE. The game's own fonts count 3.2 million pixels
// (times.ttf) and 9.1 million. Measured, glyph pages cost the game 8 to 9.5
// bytes a pixel (a page of 2048 pixels 35 MiB; 22 million pixels of pages
// of 2048, 173 to 209 MiB), so a font within this bound adds at most about
// 160 MiB with every glyph drawn.
constexpr int64_t FONT_PAGES_MAX_PIXELS = 4 * (int64_t)FONT_PAGE_MAX_SIDE * FONT_PAGE_MAX_SIDE;

// A cell's side for a glyph side, as the game library rounds it.
constexpr int64_t font_cell_side(int64_t glyph_side)
{
    return (glyph_side + FONT_GLYPH_MARGIN + FONT_CELL_ROUNDING - 1) / FONT_CELL_ROUNDING * FONT_CELL_ROUNDING;
}

// The side of the page that a glyph of w x h pixels opens.
int font_page_side(int64_t w, int64_t h);

// The glyphs of a font, added one by one: the sum of their cells' widths,
// the widest and the tallest cell and the largest page any of them opens.
// Empty glyphs take no cell.
struct FontPages {
    int64_t widths;
    int64_t widest;
    int64_t tallest;
    int largest_page;
};

void font_pages_add(FontPages* pages, int64_t w, int64_t h);

// At least as many page pixels as the glyphs added fill, in whatever order
// they are drawn. A page is given up only when the next cell fits below
// none of its rows: its rows then reach within the tallest cell of its
// bottom, and each of those rows was ended only when the next cell did not
// fit beside it, so it reaches within the widest cell of its right edge.
// A page of side S therefore holds cells whose widths add up to more than
// (S - widest) (S - tallest) / tallest, which bounds S squared by the
// tallest cell times those widths times S^2 / ((S - widest) (S - tallest)),
// largest for the smallest page. Every page but the last is bounded so;
// the last is at most the largest page.
int64_t font_pages_bound(const FontPages* pages);

// The longest the glyphs of one font may take to be measured, in seconds of
// the measuring program's own work. The game's own fonts take 10 to 25 ms;
// a glyph made of copies of copies of itself can keep FreeType busy for
// ever.
constexpr double FONT_CHECK_MAX_SECONDS = 2.0;

// The most data (RLIMIT_DATA: heap and private writable memory) the
// measuring program may hold; the fonts' bytes, mapped read-only, and the
// stack are beside it. Measured, the game's two fonts take the program to a
// VmPeak of 6.3 MiB and a VmHWM of 4.3 MiB, its code and the fonts' bytes
// included: about 2 MiB of data. Hostile fonts: 65535 glyphs 9.1 and 7.1
// MiB; glyphs nested 65534 deep 10 and 7 MiB before the stack ends it;
// copies of copies 120 to 240 MiB within FONT_CHECK_MAX_SECONDS without
// the bound; with it they reach it, and FreeType's auto-hinter gives up on
// what it could not allocate and goes on until the time is up. FreeType
// fills fresh memory at 80 MiB (a machine busy with other work) to 300 MiB
// a second of the program's CPU time here, so a font built to make it
// allocate in bulk as it opens it (its local Subrs kept anew for each of
// 256 Font DICTs: gigabytes from a file of a few hundred KiB) is refused
// within 0.2 to 0.8 s, well inside its time.
constexpr int64_t FONT_CHECK_MAX_MEMORY = (int64_t)64 << 20;

// Whether the measuring program holds itself to FONT_CHECK_MAX_MEMORY: not
// under the address sanitizer, whose shadow is terabytes of data from the
// start and whose own allocations end the program when refused.
#if defined(__SANITIZE_ADDRESS__)
#define FONT_CHECK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FONT_CHECK_SANITIZED 1
#endif
#endif
#ifdef FONT_CHECK_SANITIZED
constexpr bool FONT_CHECK_MEMORY_BOUNDED = false;
#else
constexpr bool FONT_CHECK_MEMORY_BOUNDED = true;
#endif

// A kern table: a header of FONT_KERN_HEADER_BYTES, then subtables, each a
// header of FONT_KERN_SUBTABLE_HEADER_BYTES (version, length, coverage; for
// format 0 the pair count and three search fields) and pairs of
// FONT_KERN_PAIR_BYTES (a key, left glyph << 16 | right glyph, and a value).
// FreeType (2.12, tt_face_load_kern) keeps at most FONT_KERN_MAX_SUBTABLES
// subtables, each at most FONT_KERN_SUBTABLE_MAX_BYTES long (its length is
// 16 bits), and searches only the whole pairs within a subtable's length:
// FONT_KERN_SUBTABLE_MAX_PAIRS, whose end leaves the last byte of a
// subtable of the longest length unread. The next subtable starts at the
// length all the same, so the last pair FreeType can ever compare ends at
// FONT_KERN_MAX_BYTES: 31 subtables of the longest length, then the pairs
// of the 32nd.
constexpr int64_t FONT_KERN_HEADER_BYTES = 4;
constexpr int64_t FONT_KERN_SUBTABLE_HEADER_BYTES = 6 + 8;
constexpr int64_t FONT_KERN_PAIR_BYTES = 6;
constexpr int FONT_KERN_MAX_SUBTABLES = 32;
constexpr int64_t FONT_KERN_SUBTABLE_MAX_BYTES = 0xFFFF;
constexpr int64_t FONT_KERN_SUBTABLE_MAX_PAIRS =
    (FONT_KERN_SUBTABLE_MAX_BYTES - FONT_KERN_SUBTABLE_HEADER_BYTES) / FONT_KERN_PAIR_BYTES;
constexpr int64_t FONT_KERN_MAX_BYTES = FONT_KERN_HEADER_BYTES +
                                        (FONT_KERN_MAX_SUBTABLES - 1) * FONT_KERN_SUBTABLE_MAX_BYTES +
                                        FONT_KERN_SUBTABLE_HEADER_BYTES +
                                        FONT_KERN_SUBTABLE_MAX_PAIRS * FONT_KERN_PAIR_BYTES;

// What one kerning lookup may cost FreeType, in picoseconds
// (font_kerning_cost). The game library asks FreeType for the kerning of
// every two neighbouring characters at every drawing of a text and keeps
// none of it: the high-score table, ten rows of names that reach the
// screen's edge, makes FONT_KERNING_LOOKUPS_A_FRAME lookups a frame
// (counted: 4392 in a font of glyphs 7 pixels wide, 3632 in times.ttf with
// names of i; the menu 79; names of marks that take no width make up to
// 32000, as the table's cut of a cell counts each glyph a pixel). Kerning
// may take FONT_KERNING_FRAME_SHARE of a frame of 60 Hz: FONT_KERNING_MAX_PS
// a lookup, 2.1 ms a frame.
//
// FreeType walks every subtable it keeps at every lookup, and searches one
// out of order pair by pair and an ordered one by halves, each step a jump
// the processor cannot foresee; they cost differently. Timed by
// bench/kerning_bench.cpp (FT_Get_Kerning's dearest lookup, a pair no
// subtable holds, in forged fonts; the least of 200 rounds of a quarter of
// a millisecond, pinned to one core, load average 3 to 4): a line through
// one subtable out of order of 100 to 3200 pairs gives 0.284 ns a pair
// (FONT_KERNING_PAIR_PS) and, less a lookup with no kern table (7.9 ns) and
// a subtable's walk, 11.4 to 13 ns for the end of the search, which the
// processor does not foresee once it is past a few dozen pairs
// (FONT_KERNING_PAIRS_END_PS); 1 to 32 subtables of 8 pairs out of order
// give 2.1 to 2.4 ns a subtable walked (FONT_KERNING_SUBTABLE_PS; 1.8 to 2
// ns skipped); 1 to 32 ordered subtables of 10920 pairs 20.7 ns a subtable
// of 14 steps, 1.31 ns a step (FONT_KERNING_STEP_PS), 4.6 times a pair.
// The dearest lookups at the bound: 1618 pairs out of order 481 ns (1619,
// refused, 481 ns); 22 ordered subtables of 10920 pairs fit, 23 (484 ns)
// are refused; fonts-povray's timrom.ttf (306 pairs out of order) 109 ns,
// cyrvetic.ttf (222) 84 ns. Subtables of fewer than about 30 pairs out of
// order end where the processor foresees it, in a loop of one lookup: 32 of
// 4 pairs, refused, take 124 ns there.
constexpr int FONT_KERNING_LOOKUPS_A_FRAME = 4400;
constexpr double FONT_KERNING_FRAME_SHARE = 1.0 / 8;
constexpr int64_t FONT_KERNING_PAIR_PS = 284;
constexpr int64_t FONT_KERNING_STEP_PS = 1310;
constexpr int64_t FONT_KERNING_SUBTABLE_PS = 2365;
constexpr int64_t FONT_KERNING_PAIRS_END_PS = 11400;
constexpr int64_t FONT_KERNING_MAX_PS = (int64_t)(FONT_KERNING_FRAME_SHARE / 60 * 1e12 / FONT_KERNING_LOOKUPS_A_FRAME);

// What one kerning lookup (FreeType's FT_Get_Kerning) costs at most in the
// kern table of size bytes, in picoseconds, as FreeType 2.12 reads it: the
// subtables it keeps (at most FONT_KERN_MAX_SUBTABLES, up to the first
// whose length is 14 or less), of which it searches the horizontal ones of
// format 0 (none other), each for as many pairs as its count says and its
// length holds, by halves when no key is smaller than the one before it
// (floor(log2(n)) + 1 steps of FONT_KERNING_STEP_PS for n pairs), pair by
// pair otherwise (n of FONT_KERNING_PAIR_PS and FONT_KERNING_PAIRS_END_PS),
// each walked for FONT_KERNING_SUBTABLE_PS. A subtable's length is 16
// bits: one of more than FONT_KERN_SUBTABLE_MAX_PAIRS pairs says less than
// it holds, and FreeType
// takes what it says.
int64_t font_kerning_cost(const unsigned char* kern, size_t size);

// What the measuring made of a font, as the measuring program answers it.
enum FontVerdict : uint8_t {
    FONT_FITS,
    FONT_NOT_READ,         // the file could not be read whole
    FONT_NOT_TRUETYPE,     // no single TrueType or OpenType font
    FONT_UNREADABLE,       // FreeType cannot open it at the size
    FONT_GLYPH_TOO_LARGE,  // a glyph is larger than FONT_GLYPH_MAX_SIDE
    FONT_PAGES_TOO_MANY,   // its glyphs would fill more than FONT_PAGES_MAX_PIXELS
    FONT_TOO_SLOW,         // not measured within FONT_CHECK_MAX_SECONDS of CPU time
    FONT_MEASURING_ENDED,  // the measuring process ended without an answer
    FONT_NOT_MEASURED,     // the measuring ended at an earlier font
    FONT_NO_MEASURING,     // no measuring process could be started
    FONT_TRICKY,           // FreeType classes it as tricky: it would run the glyphs' own programs
    FONT_OUT_OF_MEMORY,    // its measuring needed more than FONT_CHECK_MAX_MEMORY
    FONT_NO_ANSWER,        // no answer within the game's wait (the program stopped or starved)
    FONT_NO_FREETYPE,      // the measuring program could not start FreeType, before any font
    FONT_KERNING_TOO_SLOW, // a kerning lookup could cost FreeType more than FONT_KERNING_MAX_PS
    FONT_ANSWER_UNREADABLE, // the measuring program's answer is not one of this build's to this request
};

struct FontMeasure {
    FontVerdict verdict;
    int32_t glyph_w; // the largest glyph box seen (the one too large, when that is the verdict)
    int32_t glyph_h;
    int64_t pages;   // font_pages_bound of the glyphs measured
    int64_t kerning; // font_kerning_cost of the font's kern table
};

// Lays out every glyph of the font at size pixels as the game library does
// (the same size and load flags), without drawing it, and judges the boxes
// and the pages they would fill. Each glyph is measured once, alone, in
// index order, which tells its size in any order of drawing only where
// FreeType auto-hints (font_hinting_strip): a font it classes as tricky
// is refused before any glyph is loaded, as FreeType would run the glyphs'
// own instructions, which keep the twilight zone from glyph to glyph. Its
// kern table is judged before any glyph, by font_kerning_cost.
FontMeasure font_glyphs_measure(const unsigned char* bytes, size_t size, int pixel_size);

// Whether FreeType starts in this process as font_glyphs_measure starts it,
// with every module the measuring relies on: false when its library or one
// of those modules cannot be had (no memory for it under this process's
// limits). A failure of the program, not of any font.
bool font_glyphs_freetype_starts();
