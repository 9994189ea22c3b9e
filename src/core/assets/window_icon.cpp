#include "core/assets/window_icon.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/assets/image_budget.h"

// Why ICON_MAX_SIZE is 128: X hands the window icon to the window manager
// as one property of 32-bit values, width and height and then one value per
// pixel, set in a single request. Every X server takes requests of up to
// 65535 four-byte units (256 KiB), also without the BIG-REQUESTS extension;
// a larger one is refused, and Xlib's default answer to that is to end the
// process. 128x128 is 16384 + 2 values plus the request's 6 units of header,
// about a quarter of that limit; 256x256 would already be 9 units over it.
static_assert(ICON_MAX_SIZE * ICON_MAX_SIZE + 2 + 6 <= 65535 / 2, "the icon's request stays far below the X limit");

ALLEGRO_BITMAP* asset_icon_load(const char* name)
{
    // In memory: the icon is never drawn, only handed to the window system,
    // and a large one is read once to be scaled down.
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags((al_get_new_bitmap_flags() & ~(ALLEGRO_VIDEO_BITMAP | ALLEGRO_CONVERT_BITMAP)) |
                            ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP* icon = asset_bitmap_load(name);
    al_restore_state(&state);
    return icon_fit(icon);
}

// One row of pixels of a locked region, 4 bytes each: red, green, blue, alpha.
static const unsigned char* region_row(const ALLEGRO_LOCKED_REGION* region, int y)
{
    return static_cast<const unsigned char*>(region->data) + (ptrdiff_t)y * region->pitch;
}

// Each pixel of to (to_w x to_h) becomes the average of the block of from
// (w x h) that it covers, colours weighted by their alpha so that clear
// pixels do not darken the edges.
static void icon_average(const ALLEGRO_LOCKED_REGION* from, int w, int h, ALLEGRO_LOCKED_REGION* to, int to_w,
                         int to_h)
{
    for (int oy = 0; oy < to_h; ++oy) {
        const int y0 = (int)((int64_t)oy * h / to_h), y1 = (int)((int64_t)(oy + 1) * h / to_h);
        unsigned char* out = const_cast<unsigned char*>(region_row(to, oy));
        for (int ox = 0; ox < to_w; ++ox) {
            const int x0 = (int)((int64_t)ox * w / to_w), x1 = (int)((int64_t)(ox + 1) * w / to_w);
            uint64_t red = 0, green = 0, blue = 0, alpha = 0;
            for (int y = y0; y < y1; ++y) {
                const unsigned char* p = region_row(from, y) + 4 * x0;
                for (int x = x0; x < x1; ++x, p += 4) {
                    red += (uint64_t)p[0] * p[3];
                    green += (uint64_t)p[1] * p[3];
                    blue += (uint64_t)p[2] * p[3];
                    alpha += p[3];
                }
            }
            const uint64_t count = (uint64_t)(y1 - y0) * (uint64_t)(x1 - x0);
            unsigned char* q = out + 4 * ox;
            q[0] = alpha != 0 ? (unsigned char)(red / alpha) : 0;
            q[1] = alpha != 0 ? (unsigned char)(green / alpha) : 0;
            q[2] = alpha != 0 ? (unsigned char)(blue / alpha) : 0;
            q[3] = (unsigned char)(alpha / count);
        }
    }
}

ALLEGRO_BITMAP* icon_fit(ALLEGRO_BITMAP* icon)
{
    if (icon == nullptr)
        return nullptr;
    const int w = al_get_bitmap_width(icon);
    const int h = al_get_bitmap_height(icon);
    if (w <= ICON_MAX_SIZE && h <= ICON_MAX_SIZE)
        return icon;
    // The longer side becomes ICON_MAX_SIZE, the other keeps the proportion.
    const int fit_w = w >= h ? ICON_MAX_SIZE : std::max(1, (int)((int64_t)w * ICON_MAX_SIZE / h));
    const int fit_h = h >= w ? ICON_MAX_SIZE : std::max(1, (int)((int64_t)h * ICON_MAX_SIZE / w));

    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(al_get_bitmap_flags(icon));
    ALLEGRO_BITMAP* fitted = al_create_bitmap(fit_w, fit_h);
    al_restore_state(&state);

    const int format = ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE; // bytes red, green, blue, alpha
    ALLEGRO_LOCKED_REGION* from = fitted != nullptr ? al_lock_bitmap(icon, format, ALLEGRO_LOCK_READONLY) : nullptr;
    ALLEGRO_LOCKED_REGION* to = from != nullptr ? al_lock_bitmap(fitted, format, ALLEGRO_LOCK_WRITEONLY) : nullptr;
    if (to != nullptr) {
        icon_average(from, w, h, to, fit_w, fit_h);
        al_unlock_bitmap(fitted);
    }
    if (from != nullptr)
        al_unlock_bitmap(icon);
    if (to == nullptr) {
        al_destroy_bitmap(fitted);
        asset_bitmap_destroy(icon);
        return nullptr;
    }
    // The copy takes the original's place among the loaded images.
    asset_bitmap_succeed(icon, fitted);
    asset_bitmap_destroy(icon);
    return fitted;
}
