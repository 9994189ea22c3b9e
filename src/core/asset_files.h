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

// The image file that asset_bitmap_load last failed to load, with the
// folder of the search path that holds it ("images/cloud.png"), or the bare
// name when no folder does; empty while none has failed.
const char* asset_failed_name();

// Destroys an image (null: nothing) and gives its decoded size back to the
// budget when asset_bitmap_load counted it. Every image that the loads
// hand out ends here.
void asset_bitmap_destroy(ALLEGRO_BITMAP* image);

// The decoded bytes of the loaded images still alive.
int64_t asset_images_bytes();

// The two bounds that a load keeps to: the decoded size of one image (an
// interlaced one counts twice) and of all images alive together.
struct ImageBudget {
    int64_t image_bytes;
    int64_t total_bytes;
};

// Puts other bounds in force and returns those that were. The game keeps
// ASSET_IMAGE_MAX_BYTES and ASSET_IMAGES_MAX_BYTES; tests shrink them to
// reach them with small pictures.
ImageBudget asset_image_budget_set(ImageBudget budget);

// The TrueType font of name at size, or null as for an image.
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
