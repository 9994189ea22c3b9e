#include "core/assets/image_budget.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/assets/asset_files.h"
#include "core/assets/big_endian.h"
#include "core/list.h"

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
    header->width = be32_read(bytes + 16);
    header->height = be32_read(bytes + 20);
    header->interlaced = bytes[28] != 0;
    return true;
}

// Whether an image of w x h, decoded (copies times over while it loads), is
// within the bound of one image and fits beside the images alive. Each side
// is held to the bound alone first, so that the product cannot overflow.
static bool image_size_fits(int64_t w, int64_t h, int copies)
{
    const int64_t most_pixels = budget.image_bytes / ASSET_PIXEL_BYTES;
    if (w > most_pixels || h > most_pixels)
        return false;
    const int64_t bytes = ASSET_PIXEL_BYTES * w * h * copies;
    return bytes <= budget.image_bytes && bytes <= budget.total_bytes - loaded_bytes;
}

// Whether the current display can hold the picture as one bitmap (a larger
// one would be decoded into memory instead), and its decoding keeps within
// the budget: an interlaced picture is decoded whole into one more buffer
// of its size before it is copied.
static bool png_header_fits(const PngHeader& header)
{
    ALLEGRO_DISPLAY* display = al_get_current_display();
    int largest = display != nullptr ? al_get_display_option(display, ALLEGRO_MAX_BITMAP_SIZE) : 0;
    if (largest > 0 && (header.width > (uint32_t)largest || header.height > (uint32_t)largest))
        return false;
    return image_size_fits(header.width, header.height, header.interlaced ? 2 : 1);
}

// Counts bitmap in the budget until asset_bitmap_destroy; destroys it and
// returns null when it cannot be counted.
static ALLEGRO_BITMAP* loaded_image_add(ALLEGRO_BITMAP* bitmap)
{
    if (bitmap == nullptr)
        return nullptr;
    LoadedImage* loaded = new (std::nothrow) LoadedImage{bitmap, bitmap_bytes(bitmap), nullptr, nullptr};
    if (loaded == nullptr) {
        al_destroy_bitmap(bitmap);
        return nullptr;
    }
    clist::append(&loaded_images, loaded);
    loaded_images = loaded;
    loaded_bytes += loaded->bytes;
    return bitmap;
}

// Null also when the file itself is at fault, which fault then tells.
static ALLEGRO_BITMAP* bitmap_load_within(const char* name, int max_w, int max_h, AssetFileFault* fault)
{
    *fault = asset_file_fault(name);
    if (*fault != ASSET_FILE_USABLE)
        return nullptr;
    ALLEGRO_FILE* file = al_fopen(name, "rb");
    if (file == nullptr) {
        *fault = ASSET_FILE_UNREADABLE;
        return nullptr;
    }
    ALLEGRO_BITMAP* image = nullptr;
    PngHeader header;
    if (png_header_read(file, &header) && header.width <= (uint32_t)std::max(max_w, 0) &&
        header.height <= (uint32_t)std::max(max_h, 0) && png_header_fits(header) &&
        al_fseek(file, 0, ALLEGRO_SEEK_SET))
        image = al_load_bitmap_f(file, ".png");
    al_fclose(file);
    return loaded_image_add(image);
}

ALLEGRO_BITMAP* asset_bitmap_create(int w, int h)
{
    if (w <= 0 || h <= 0 || !image_size_fits(w, h, 1))
        return nullptr;
    return loaded_image_add(al_create_bitmap(w, h));
}

// The image file that last failed to load, as the game looked it up, and
// why when the file itself is at fault.
static char failed_name[256] = "";

ALLEGRO_BITMAP* asset_bitmap_load_within(const char* name, int max_w, int max_h)
{
    AssetFileFault fault;
    ALLEGRO_BITMAP* image = bitmap_load_within(name, max_w, max_h, &fault);
    if (image == nullptr) {
        const char* folder = asset_file_folder(name);
        const int n = std::snprintf(failed_name, sizeof failed_name, "%s%s%s", folder != nullptr ? folder : "",
                                    folder != nullptr ? "/" : "", name);
        if (fault != ASSET_FILE_USABLE && n >= 0 && n + 2 < (int)sizeof failed_name) {
            std::snprintf(failed_name + n, sizeof failed_name - (size_t)n, ": ");
            asset_file_fault_say(failed_name + n + 2, sizeof failed_name - (size_t)n - 2, fault);
        }
    }
    return image;
}

ALLEGRO_BITMAP* asset_bitmap_load(const char* name)
{
    return asset_bitmap_load_within(name, INT_MAX, INT_MAX);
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

void asset_bitmap_succeed(ALLEGRO_BITMAP* from, ALLEGRO_BITMAP* to)
{
    LoadedImage* loaded = loaded_image_find(from);
    if (loaded == nullptr)
        return;
    loaded_bytes += bitmap_bytes(to) - loaded->bytes;
    loaded->bitmap = to;
    loaded->bytes = bitmap_bytes(to);
}
