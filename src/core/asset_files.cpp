#include "core/asset_files.h"

#include <allegro5/allegro_ttf.h>
#include <physfs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/list.h"

// Why ICON_MAX_SIZE is 128: X hands the window icon to the window manager
// as one property of 32-bit values, width and height and then one value per
// pixel, set in a single request. Every X server takes requests of up to
// 65535 four-byte units (256 KiB), also without the BIG-REQUESTS extension;
// a larger one is refused, and Xlib's default answer to that is to end the
// process. 128x128 is 16384 + 2 values plus the request's 6 units of header,
// about a quarter of that limit; 256x256 would already be 9 units over it.
static_assert(ICON_MAX_SIZE * ICON_MAX_SIZE + 2 + 6 <= 65535 / 2, "the icon's request stays far below the X limit");

bool asset_file_usable(const char* name)
{
    PHYSFS_Stat st;
    return PHYSFS_stat(name, &st) != 0 && st.filetype == PHYSFS_FILETYPE_REGULAR && st.filesize >= 0 &&
           st.filesize <= ASSET_MAX_BYTES;
}

static uint32_t big_endian_read(const unsigned char* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

// One image that asset_bitmap_load handed out, with the decoded bytes it
// holds of the budget.
struct LoadedImage {
    ALLEGRO_BITMAP* bitmap;
    int64_t bytes;
    LoadedImage* next;
    LoadedImage* prev;
};

// The images loaded and alive, the newest at the head (an image destroyed
// without asset_bitmap_destroy leaves its record behind; a later image at
// the same address is found before it), and the sum of their bytes.
static LoadedImage* loaded_images = nullptr;
static int64_t loaded_bytes = 0;
static ImageBudget budget = {ASSET_IMAGE_MAX_BYTES, ASSET_IMAGES_MAX_BYTES};

static LoadedImage* loaded_image_find(ALLEGRO_BITMAP* bitmap)
{
    return clist::find_if(loaded_images, [bitmap](LoadedImage* l) { return l->bitmap == bitmap; });
}

static int64_t bitmap_bytes(ALLEGRO_BITMAP* bitmap)
{
    return ASSET_PIXEL_BYTES * al_get_bitmap_width(bitmap) * al_get_bitmap_height(bitmap);
}

// What a PNG's header tells before anything is decoded.
struct PngHeader {
    uint32_t width;
    uint32_t height;
    bool interlaced;
};

// Reads the signature and the IHDR chunk, which every PNG has first: width,
// height, bit depth, colour type, compression, filter, interlace method.
static bool png_header_read(ALLEGRO_FILE* file, PngHeader* header)
{
    static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char bytes[29];
    if (al_fread(file, bytes, sizeof bytes) != sizeof bytes || std::memcmp(bytes, SIGNATURE, 8) != 0 ||
        std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return false;
    header->width = big_endian_read(bytes + 16);
    header->height = big_endian_read(bytes + 20);
    header->interlaced = bytes[28] != 0;
    return true;
}

// Whether the current display can hold the picture as one bitmap (a larger
// one would be decoded into memory instead), and its decoding keeps within
// the budget.
static bool png_header_fits(const PngHeader& header)
{
    ALLEGRO_DISPLAY* display = al_get_current_display();
    int largest = display != nullptr ? al_get_display_option(display, ALLEGRO_MAX_BITMAP_SIZE) : 0;
    if (largest > 0 && (header.width > (uint32_t)largest || header.height > (uint32_t)largest))
        return false;
    // Each side alone within the bound first, so that the product cannot
    // overflow.
    const int64_t most_pixels = budget.image_bytes / ASSET_PIXEL_BYTES;
    if (header.width > most_pixels || header.height > most_pixels)
        return false;
    const int64_t bytes = ASSET_PIXEL_BYTES * header.width * header.height;
    return bytes * (header.interlaced ? 2 : 1) <= budget.image_bytes &&
           bytes <= budget.total_bytes - loaded_bytes;
}

static ALLEGRO_BITMAP* bitmap_load(const char* name)
{
    if (!asset_file_usable(name))
        return nullptr;
    ALLEGRO_FILE* file = al_fopen(name, "rb");
    if (file == nullptr)
        return nullptr;
    ALLEGRO_BITMAP* image = nullptr;
    PngHeader header;
    if (png_header_read(file, &header) && png_header_fits(header) && al_fseek(file, 0, ALLEGRO_SEEK_SET))
        image = al_load_bitmap_f(file, ".png");
    al_fclose(file);
    if (image == nullptr)
        return nullptr;
    LoadedImage* loaded = new (std::nothrow) LoadedImage{image, bitmap_bytes(image), nullptr, nullptr};
    if (loaded == nullptr) {
        al_destroy_bitmap(image);
        return nullptr;
    }
    clist::append(&loaded_images, loaded);
    loaded_images = loaded;
    loaded_bytes += loaded->bytes;
    return image;
}

// The image file that last failed to load, as the game looked it up.
static char failed_name[256] = "";

ALLEGRO_BITMAP* asset_bitmap_load(const char* name)
{
    ALLEGRO_BITMAP* image = bitmap_load(name);
    if (image == nullptr) {
        const char* folder = PHYSFS_getRealDir(name);
        std::snprintf(failed_name, sizeof failed_name, "%s%s%s", folder != nullptr ? folder : "",
                      folder != nullptr ? "/" : "", name);
    }
    return image;
}

const char* asset_failed_name()
{
    return failed_name;
}

void asset_bitmap_destroy(ALLEGRO_BITMAP* image)
{
    if (image == nullptr)
        return;
    LoadedImage* loaded = loaded_image_find(image);
    if (loaded != nullptr) {
        loaded_bytes -= loaded->bytes;
        clist::unlink(&loaded_images, loaded);
        delete loaded;
    }
    al_destroy_bitmap(image);
}

int64_t asset_images_bytes()
{
    return loaded_bytes;
}

ImageBudget asset_image_budget_set(ImageBudget bounds)
{
    const ImageBudget before = budget;
    budget = bounds;
    return before;
}

ALLEGRO_FONT* asset_font_load(const char* name, int size)
{
    return asset_file_usable(name) ? al_load_ttf_font(name, size, 0) : nullptr;
}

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
    LoadedImage* loaded = loaded_image_find(icon);
    if (loaded != nullptr) {
        loaded_bytes += bitmap_bytes(fitted) - loaded->bytes;
        loaded->bitmap = fitted;
        loaded->bytes = bitmap_bytes(fitted);
    }
    asset_bitmap_destroy(icon);
    return fitted;
}
