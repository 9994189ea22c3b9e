#include "core/asset_files.h"

#include <allegro5/allegro_ttf.h>
#include <fcntl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <physfs.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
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

static ALLEGRO_BITMAP* bitmap_load_within(const char* name, int max_w, int max_h)
{
    if (!asset_file_usable(name))
        return nullptr;
    ALLEGRO_FILE* file = al_fopen(name, "rb");
    if (file == nullptr)
        return nullptr;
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

// The image file that last failed to load, as the game looked it up.
static char failed_name[256] = "";

ALLEGRO_BITMAP* asset_bitmap_load_within(const char* name, int max_w, int max_h)
{
    ALLEGRO_BITMAP* image = bitmap_load_within(name, max_w, max_h);
    if (image == nullptr) {
        const char* folder = PHYSFS_getRealDir(name);
        std::snprintf(failed_name, sizeof failed_name, "%s%s%s", folder != nullptr ? folder : "",
                      folder != nullptr ? "/" : "", name);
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

// The bytes of a font file, read whole; the font reads its glyphs from them
// through font_bytes_interface and frees them when it closes its file.
struct FontBytes {
    unsigned char* data;
    int64_t size;
    int64_t at;
};

static FontBytes* font_bytes_of(ALLEGRO_FILE* file)
{
    return static_cast<FontBytes*>(al_get_file_userdata(file));
}

static void font_bytes_free(FontBytes* bytes)
{
    if (bytes != nullptr)
        std::free(bytes->data);
    delete bytes;
}

static bool font_bytes_close(ALLEGRO_FILE* file)
{
    font_bytes_free(font_bytes_of(file));
    return true;
}

static size_t font_bytes_read(ALLEGRO_FILE* file, void* into, size_t size)
{
    FontBytes* b = font_bytes_of(file);
    const size_t n = (size_t)std::min<int64_t>((int64_t)size, b->size - b->at);
    std::memcpy(into, b->data + b->at, n);
    b->at += (int64_t)n;
    return n;
}

static int64_t font_bytes_tell(ALLEGRO_FILE* file)
{
    return font_bytes_of(file)->at;
}

static bool font_bytes_seek(ALLEGRO_FILE* file, int64_t offset, int whence)
{
    FontBytes* b = font_bytes_of(file);
    const int64_t from = whence == ALLEGRO_SEEK_SET ? 0 : whence == ALLEGRO_SEEK_CUR ? b->at : b->size;
    if (offset < -from || offset > b->size - from)
        return false;
    b->at = from + offset;
    return true;
}

static bool font_bytes_eof(ALLEGRO_FILE* file)
{
    return font_bytes_of(file)->at >= font_bytes_of(file)->size;
}

static off_t font_bytes_size(ALLEGRO_FILE* file)
{
    return (off_t)font_bytes_of(file)->size;
}

// Read only: the rest does nothing.
static const ALLEGRO_FILE_INTERFACE font_bytes_interface = {
    nullptr,
    font_bytes_close,
    font_bytes_read,
    [](ALLEGRO_FILE*, const void*, size_t) -> size_t { return 0; },
    [](ALLEGRO_FILE*) { return true; },
    font_bytes_tell,
    font_bytes_seek,
    font_bytes_eof,
    [](ALLEGRO_FILE*) { return 0; },
    [](ALLEGRO_FILE*) { return ""; },
    [](ALLEGRO_FILE*) {},
    [](ALLEGRO_FILE*, int) { return -1; },
    font_bytes_size,
};

// The whole file of name, as the search path finds it; null when it cannot
// be read or is larger than ASSET_MAX_BYTES by now.
static FontBytes* font_bytes_read_file(const char* name)
{
    PHYSFS_File* file = PHYSFS_openRead(name);
    if (file == nullptr)
        return nullptr;
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    FontBytes* bytes = nullptr;
    if (length >= 0 && length <= ASSET_MAX_BYTES) {
        bytes = new (std::nothrow) FontBytes{static_cast<unsigned char*>(std::malloc((size_t)length + 1)), length, 0};
        // One byte more is asked for: a file that has grown is refused.
        if (bytes != nullptr &&
            (bytes->data == nullptr || PHYSFS_readBytes(file, bytes->data, (PHYSFS_uint64)length + 1) != length)) {
            font_bytes_free(bytes);
            bytes = nullptr;
        }
    }
    PHYSFS_close(file);
    return bytes;
}

// The box, in whole pixels, that the glyph in slot covers once drawn: its
// outline's box rounded out to the pixel grid, as FreeType draws it.
static void glyph_box(FT_GlyphSlot slot, int64_t* w, int64_t* h)
{
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        *w = slot->outline.n_points == 0 ? 0 : ((box.xMax + 63) >> 6) - (box.xMin >> 6);
        *h = slot->outline.n_points == 0 ? 0 : ((box.yMax + 63) >> 6) - (box.yMin >> 6);
    } else {
        *w = ((int64_t)slot->metrics.width + 63) >> 6;
        *h = ((int64_t)slot->metrics.height + 63) >> 6;
    }
}

// Whether every glyph of the font fits the bounds at size pixels. Each
// glyph is laid out as the game library's TTF addon does it (the same pixel
// size and load flags, hinted), but not drawn.
static bool font_glyphs_fit(const FontBytes* bytes, int size)
{
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Memory_Face(library, bytes->data, (FT_Long)bytes->size, 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, (FT_UInt)size) != 0)
        return false;
    int64_t widths = 0, tallest = 0;
    for (FT_Long i = 0; i < face->num_glyphs; ++i) {
        // A glyph that cannot be laid out is not drawn either.
        if (FT_Load_Glyph(face, (FT_UInt)i, FT_LOAD_NO_BITMAP) != 0)
            continue;
        int64_t w, h;
        glyph_box(face->glyph, &w, &h);
        if (w > FONT_GLYPH_MAX_SIDE || h > FONT_GLYPH_MAX_SIDE)
            return false;
        if (w > 0 && h > 0) {
            widths += w + FONT_GLYPH_MARGIN;
            tallest = std::max(tallest, h);
        }
    }
    return widths * (tallest + FONT_GLYPH_MARGIN) <= FONT_PAGES_MAX_PIXELS;
}

// Seconds on a clock: CLOCK_MONOTONIC, or a process's CPU clock.
static double clock_seconds(clockid_t clock)
{
    timespec t;
    if (clock_gettime(clock, &t) != 0)
        return 0;
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// How often the parent looks at the child's time while it waits.
constexpr int FONT_CHECK_LOOK_MS = 20;

// What a measuring child made of a font.
enum FontCheck {
    FONT_CHECK_FITS,
    FONT_CHECK_REFUSED,   // too large, too costly, or it broke the measuring
    FONT_CHECK_UNDECIDED, // the child got nowhere: starved, or stuck at its start
};

// font_glyphs_fit, run in a child process that answers with one byte: what
// FreeType meets there, however long or deep, cannot stop or end the game.
// The child may work FONT_CHECK_MAX_SECONDS of its own time (so that a busy
// machine does not refuse a good font) and is waited for
// FONT_CHECK_MAX_WAIT_SECONDS at the most (so that one that gets no time at
// all cannot hold the game). A child that answers no, uses up its time, or
// ends without an answer (a glyph nested past its stack) refuses the font.
// One still there at the end of the wait that has worked less than
// FONT_CHECK_STUCK_SECONDS has measured nothing: a child of a process with
// threads can start stuck on a lock that another thread held at the fork.
static FontCheck font_glyphs_fit_apart(const FontBytes* bytes, int size)
{
    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0)
        return FONT_CHECK_REFUSED;
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        // Half the stack the game has: a glyph nested nearly as deep as the
        // stack goes is refused here rather than met while drawing.
        rlimit stack;
        if (getrlimit(RLIMIT_STACK, &stack) == 0) {
            stack.rlim_cur = std::min<rlim_t>(stack.rlim_cur, 8 * 1024 * 1024) / 2;
            setrlimit(RLIMIT_STACK, &stack);
        }
        const char fits = font_glyphs_fit(bytes, size) ? 1 : 0;
        _exit(write(answer[1], &fits, 1) == 1 ? 0 : 1);
    }
    close(answer[1]);
    FontCheck check = FONT_CHECK_REFUSED;
    clockid_t child_clock;
    if (child > 0 && clock_getcpuclockid(child, &child_clock) == 0) {
        const double give_up = clock_seconds(CLOCK_MONOTONIC) + FONT_CHECK_MAX_WAIT_SECONDS;
        double worked = 0;
        for (;;) {
            worked = clock_seconds(child_clock);
            if (worked >= FONT_CHECK_MAX_SECONDS)
                break;
            if (clock_seconds(CLOCK_MONOTONIC) >= give_up) {
                if (worked < FONT_CHECK_STUCK_SECONDS)
                    check = FONT_CHECK_UNDECIDED;
                break;
            }
            pollfd p = {answer[0], POLLIN, 0};
            const int ready = poll(&p, 1, FONT_CHECK_LOOK_MS);
            if (ready > 0) {
                char fits = 0;
                if (read(answer[0], &fits, 1) == 1 && fits == 1)
                    check = FONT_CHECK_FITS;
                break;
            }
            if (ready < 0 && errno != EINTR)
                break;
        }
    }
    if (child > 0) {
        kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    close(answer[0]);
    return check;
}

// Whether the font's glyphs fit, measured anew when a child got nowhere.
static bool font_glyphs_fit_measured(const FontBytes* bytes, int size)
{
    FontCheck check = FONT_CHECK_UNDECIDED;
    for (int i = 0; i < FONT_CHECK_TRIES && check == FONT_CHECK_UNDECIDED; ++i)
        check = font_glyphs_fit_apart(bytes, size);
    return check == FONT_CHECK_FITS;
}

ALLEGRO_FONT* asset_font_load(const char* name, int size)
{
    if (!asset_file_usable(name))
        return nullptr;
    FontBytes* bytes = font_bytes_read_file(name);
    if (bytes == nullptr)
        return nullptr;
    if (!font_glyphs_fit_measured(bytes, size)) {
        font_bytes_free(bytes);
        return nullptr;
    }
    ALLEGRO_FILE* file = al_create_file_handle(&font_bytes_interface, bytes);
    if (file == nullptr) {
        font_bytes_free(bytes);
        return nullptr;
    }
    // The font owns the file from here on, also when it fails to load:
    // closing it frees the bytes.
    return al_load_ttf_font_f(file, name, size, 0);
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
