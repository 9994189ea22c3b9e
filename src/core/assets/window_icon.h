// The window icon: loaded into memory and scaled down to a size the window
// system takes.
#pragma once

#include <allegro5/allegro.h>

// The largest window icon, in pixels on each side; a larger one is scaled
// down to fit before it is set.
constexpr int ICON_MAX_SIZE = 128;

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
