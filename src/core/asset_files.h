// The game's image and font files, looked up by name through the virtual
// file system. A file is opened only when it is a regular file (a FIFO would
// make the open wait for ever) of at most ASSET_MAX_BYTES; an image only
// when it is a PNG whose size the display can hold as one bitmap. Anything
// else loads as nothing, like a missing file.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <cstdint>

// No picture or font of the game comes near this.
constexpr int64_t ASSET_MAX_BYTES = 64 * 1024 * 1024;

// The largest window icon, in pixels on each side; a larger one is scaled
// down to fit before it is set.
constexpr int ICON_MAX_SIZE = 128;

// Whether name is a regular file of the search path (no link, no FIFO, no
// directory, no device) of at most ASSET_MAX_BYTES.
bool asset_file_usable(const char* name);

// The PNG image of name, or null when the file is not usable, is no PNG, is
// wider or higher than the largest bitmap of the current display, or cannot
// be loaded.
ALLEGRO_BITMAP* asset_bitmap_load(const char* name);

// The TrueType font of name at size, or null as for an image.
ALLEGRO_FONT* asset_font_load(const char* name, int size);

// The window icon of name, loaded as asset_bitmap_load does into memory and
// scaled to fit ICON_MAX_SIZE when it is larger; null when it cannot be
// loaded or scaled.
ALLEGRO_BITMAP* asset_icon_load(const char* name);

// Returns icon when it fits ICON_MAX_SIZE on both sides. Otherwise returns a
// copy scaled down to fit, keeping its shape (each pixel the average of the
// pixels it covers), and destroys icon; null when no copy can be made (icon
// is destroyed then too).
ALLEGRO_BITMAP* icon_fit(ALLEGRO_BITMAP* icon);
