// The game's PNG images and the memory their decoded pixels may take. An
// image is read only when it is a PNG whose size, read from its header
// before anything is decoded, the display can hold as one bitmap and whose
// decoded size keeps within the budget below; the images loaded and alive
// are counted until they are destroyed.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>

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

// The PNG image of name, or null when the file is not usable
// (asset_file_usable), is no PNG, is wider or higher than the largest bitmap
// of the current display, would decode to more than the image bound or take
// the decoded images alive past the total budget, or cannot be loaded. The
// image's decoded size counts against the budget until asset_bitmap_destroy
// gives it back.
ALLEGRO_BITMAP* asset_bitmap_load(const char* name);

// The PNG image of name as asset_bitmap_load loads it, or null also when
// its header gives it more than max_w columns or max_h rows: such an image
// is never decoded.
ALLEGRO_BITMAP* asset_bitmap_load_within(const char* name, int max_w, int max_h);

// The image file that asset_bitmap_load (or _within) last failed to load, with the
// folder of the search path that holds it ("images/cloud.png"), or the bare
// name when no folder does; then, when the file itself is not usable, why
// (asset_file_fault: "images/cloud.png: not a regular file", "spikes.png: no
// such file"); empty while none has failed.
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

// Hands the budget's count of a loaded image over to a copy that takes its
// place (a scaled icon), at the copy's own size; the original is then
// destroyed as any image is. Nothing when from was not counted.
void asset_bitmap_succeed(ALLEGRO_BITMAP* from, ALLEGRO_BITMAP* to);
