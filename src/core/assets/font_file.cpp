#include "core/assets/font_file.h"

#include <physfs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/assets/asset_files.h"
#include "core/assets/big_endian.h"

FontBytes* font_bytes_read(const char* name)
{
    if (!asset_file_usable(name))
        return nullptr;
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

void font_bytes_free(FontBytes* bytes)
{
    if (bytes != nullptr)
        std::free(bytes->data);
    delete bytes;
}

static uint32_t tag_of(const char* name)
{
    return be32_read(reinterpret_cast<const unsigned char*>(name));
}

// Where the largest glyph program's size stands in a "maxp" table of
// version 1.0 (32 bytes).
constexpr uint32_t MAXP_VERSION_1 = 0x00010000;
constexpr uint32_t MAXP_INSTRUCTIONS_AT = 26;
constexpr uint32_t MAXP_VERSION_1_BYTES = 32;

bool font_hinting_strip(unsigned char* data, int64_t size)
{
    // The offset table: the font's kind, the number of tables, then 16 bytes
    // a table: tag, checksum, offset, length.
    if (size < 12)
        return false;
    const uint32_t kind = be32_read(data);
    if (kind != 0x00010000 && kind != tag_of("true") && kind != tag_of("OTTO"))
        return false;
    const int64_t tables = (int64_t)data[4] << 8 | data[5];
    if (12 + 16 * tables > size)
        return false;
    for (int64_t i = 0; i < tables; ++i) {
        unsigned char* entry = data + 12 + 16 * i;
        const uint32_t tag = be32_read(entry);
        if (tag == tag_of("fpgm") || tag == tag_of("prep") || tag == tag_of("cvt ")) {
            // FreeType looks tables up by their tag and skips any it does
            // not know.
            entry[0] = '_';
        } else if (tag == tag_of("maxp")) {
            // FreeType reads a table of version 1.0 or later whole whatever
            // length the directory gives it; an earlier one (0.5, as CFF
            // fonts have) is 6 bytes long and has no glyph program size: the
            // bytes where it would stand belong to another table.
            const int64_t at = be32_read(entry + 8);
            if (at + MAXP_VERSION_1_BYTES <= size && be32_read(data + at) >= MAXP_VERSION_1)
                data[at + MAXP_INSTRUCTIONS_AT] = data[at + MAXP_INSTRUCTIONS_AT + 1] = 0;
        }
    }
    return true;
}

static FontBytes* font_bytes_of(ALLEGRO_FILE* file)
{
    return static_cast<FontBytes*>(al_get_file_userdata(file));
}

static bool font_bytes_close(ALLEGRO_FILE* file)
{
    font_bytes_free(font_bytes_of(file));
    return true;
}

static size_t font_bytes_fread(ALLEGRO_FILE* file, void* into, size_t size)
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
    font_bytes_fread,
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

ALLEGRO_FILE* font_bytes_file(FontBytes* bytes)
{
    ALLEGRO_FILE* file = al_create_file_handle(&font_bytes_interface, bytes);
    if (file == nullptr)
        font_bytes_free(bytes);
    return file;
}
