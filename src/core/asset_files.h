// The game's image and font files, looked up by name through the virtual
// file system. A file is opened only when it is a regular file (a FIFO would
// make the open wait for ever) of at most ASSET_MAX_BYTES; an image only
// when it is a PNG whose size the display can hold as one bitmap and whose
// decoded size, read from its header before anything is decoded, keeps
// within the image budget below. Anything else loads as nothing, like a
// missing file.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <cstdint>

// No picture or font of the game comes near this.
constexpr int64_t ASSET_MAX_BYTES = 64 * 1024 * 1024;

// Decoded, an image takes 4 bytes a pixel (red, green, blue and alpha), as
// the game library holds it; a few bytes of a file of one colour can stand
// for gigabytes of them.
constexpr int64_t ASSET_PIXEL_BYTES = 4;

// The largest image, by its decoded size: a picture of 8000x8000, 244 MiB.
// The game's own pictures are at most 800x600 (under 2 MB decoded); only the
// window icon may come as a large logo, which is scaled down once loaded.
// Loading costs about twice the decoded size at its peak: a picture for the
// display is filled through a buffer of its own size before it goes into
// the driver's texture, and the icon is read through a converted copy while
// it is scaled. At this bound the game stays under 600 MiB. An interlaced
// PNG is decoded whole into one more buffer of that size before it is
// copied, so it counts twice against this bound.
constexpr int64_t ASSET_IMAGE_MAX_BYTES = ASSET_PIXEL_BYTES * 8000 * 8000;

// All decoded images loaded and alive at once: one at the bound, and room
// beside it for 32 pictures as large as the game's largest (800x600). The
// game's own 30 image files, all loaded at once, come to under 5 MB
// decoded, so only a damaged or hostile file ever meets this, and with
// every file at the bound the game holds at most one of them.
constexpr int64_t ASSET_IMAGES_MAX_BYTES = ASSET_IMAGE_MAX_BYTES + 32 * ASSET_PIXEL_BYTES * 800 * 600;

// The largest window icon, in pixels on each side; a larger one is scaled
// down to fit before it is set.
constexpr int ICON_MAX_SIZE = 128;

// Whether name is a regular file of the search path (no link, no FIFO, no
// directory, no device) of at most ASSET_MAX_BYTES.
bool asset_file_usable(const char* name);

// The PNG image of name, or null when the file is not usable, is no PNG, is
// wider or higher than the largest bitmap of the current display, would
// decode to more than the image bound or take the decoded images alive past
// the total budget, or cannot be loaded. The image's decoded size counts
// against the budget until asset_bitmap_destroy gives it back.
ALLEGRO_BITMAP* asset_bitmap_load(const char* name);

// The PNG image of name as asset_bitmap_load loads it, or null also when
// its header gives it more than max_w columns or max_h rows: such an image
// is never decoded.
ALLEGRO_BITMAP* asset_bitmap_load_within(const char* name, int max_w, int max_h);

// The image file that asset_bitmap_load (or _within) last failed to load, with the
// folder of the search path that holds it ("images/cloud.png"), or the bare
// name when no folder does; empty while none has failed.
const char* asset_failed_name();

// Destroys an image (null: nothing) and gives its decoded size back to the
// budget when asset_bitmap_load counted it. Every image that the loads
// hand out ends here.
void asset_bitmap_destroy(ALLEGRO_BITMAP* image);

// The two bounds that a load keeps to: the decoded size of one image (an
// interlaced one counts twice) and of all images alive together. The game
// keeps ASSET_IMAGE_MAX_BYTES and ASSET_IMAGES_MAX_BYTES; only the tests put
// others in force.
struct ImageBudget {
    int64_t image_bytes;
    int64_t total_bytes;
};

// A bitmap of w x h to draw into, made as al_create_bitmap makes it and
// counted in the image budget as a loaded image is: null when it is larger
// than one image may be or would take the images alive past the total.
// asset_bitmap_destroy gives it back.
ALLEGRO_BITMAP* asset_bitmap_create(int w, int h);

// A font's glyphs, at the size it is loaded at, are bounded before any of
// them is drawn. The game library keeps each glyph it has drawn on a glyph
// page, a bitmap it makes at least 16 glyphs of that size wide (a power of
// two from 256 to 8192, each glyph with FONT_GLYPH_MARGIN pixels around
// it): measured, a page of 1024 pixels costs the game 23 MiB, of 2048 35
// MiB, of 4096 83 MiB and of 8192 275 MiB, and a glyph too large for a page
// of 8192 is drawn anew at every drawing (a glyph of 31250 pixels: no frame
// a second). The game's own fonts at 25 pixels: the largest glyph box is
// 49x33 (impact.ttf), 32x31 (times.ttf), both on pages of 1024.
constexpr int FONT_GLYPH_MARGIN = 4;
constexpr int FONT_PAGE_MAX_SIDE = 2048;

// The largest glyph, on each side: the largest that stays on a page of
// FONT_PAGE_MAX_SIDE, two and a half times the widest glyph of the game's
// fonts and nearly four times the tallest. A glyph one pixel larger would
// take a page of 4096.
constexpr int FONT_GLYPH_MAX_SIDE = FONT_PAGE_MAX_SIDE / 16 - FONT_GLYPH_MARGIN;

// The glyph pages that every glyph of a font would fill, drawn once each
// (the game draws the score files' text, so any glyph can be drawn): the
// page lines glyphs up in rows as tall as their tallest, so a font holds
// the sum of its glyphs' widths, each with its margin, times its tallest
// glyph with the margin. At most four pages of FONT_PAGE_MAX_SIDE: 3.6
// times impact.ttf's 4.7 million pixels, 11 times times.ttf's 1.5 million.
// Measured, a font at this bound with every glyph drawn adds at most 120
// MiB to the game (65535 glyphs of 12 pixels; 1024 of 124 add 82 MiB).
constexpr int64_t FONT_PAGES_MAX_PIXELS = 4 * (int64_t)FONT_PAGE_MAX_SIDE * FONT_PAGE_MAX_SIDE;

// The longest the glyphs of one font may take to be measured, in seconds
// of the measuring process's own time. The game's own fonts take 10 to 25
// ms; a glyph made of copies of copies of itself can keep FreeType busy for
// ever, or nest deeper than the stack goes. The measuring runs in a process
// of its own: one that has not answered in time, or ended without an
// answer, has measured a font that cannot be loaded. However busy the
// machine, it is waited for FONT_CHECK_MAX_WAIT_SECONDS at the most, so
// that a font ends the game within the ten seconds it may take (twice that
// only on a machine so starved that the measuring never gets going).
constexpr double FONT_CHECK_MAX_SECONDS = 2.0;
constexpr double FONT_CHECK_MAX_WAIT_SECONDS = 4 * FONT_CHECK_MAX_SECONDS;
// A measuring process that has worked less than this by the end of its wait
// has not measured the font but got stuck or starved before it began (the
// game's fonts take a few times less than this): the font is measured again
// by a new one, FONT_CHECK_TRIES times in all, before it is refused.
constexpr double FONT_CHECK_STUCK_SECONDS = FONT_CHECK_MAX_SECONDS / 20;
constexpr int FONT_CHECK_TRIES = 2;

// The TrueType font of name at size, or null as for an image, and when the
// box of one of its glyphs at that size, as FreeType lays it out without
// drawing it, is wider or taller than FONT_GLYPH_MAX_SIDE, when its glyphs
// would fill more than FONT_PAGES_MAX_PIXELS, or when they cannot all be
// measured within FONT_CHECK_MAX_SECONDS. The font is read from the bytes
// that were measured (the file is read once) and keeps them until it is
// destroyed.
ALLEGRO_FONT* asset_font_load(const char* name, int size);

// The window icon of name, loaded as asset_bitmap_load does into memory and
// scaled to fit ICON_MAX_SIZE when it is larger; null when it cannot be
// loaded or scaled.
ALLEGRO_BITMAP* asset_icon_load(const char* name);

// Returns icon when it fits ICON_MAX_SIZE on both sides. Otherwise returns a
// copy scaled down to fit, keeping its shape (each pixel the average of the
// pixels it covers), and destroys icon as asset_bitmap_destroy does (the
// copy takes its place in the budget, at its own size); null when no copy
// can be made (icon is destroyed then too).
ALLEGRO_BITMAP* icon_fit(ALLEGRO_BITMAP* icon);
