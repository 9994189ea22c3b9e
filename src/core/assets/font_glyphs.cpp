#include "core/assets/font_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "core/assets/big_endian.h"

int font_page_side(int64_t w, int64_t h)
{
    const int64_t cell = std::max(font_cell_side(w), font_cell_side(h));
    int64_t side = FONT_PAGE_MIN_SIDE;
    while (side < FONT_PAGE_GLYPHS_ACROSS * cell && side < FONT_PAGE_LIMIT_SIDE)
        side *= 2;
    return (int)side;
}

void font_pages_add(FontPages* pages, int64_t w, int64_t h)
{
    if (w <= 0 || h <= 0)
        return;
    pages->widths += font_cell_side(w);
    pages->widest = std::max(pages->widest, font_cell_side(w));
    pages->tallest = std::max(pages->tallest, font_cell_side(h));
    pages->largest_page = std::max(pages->largest_page, font_page_side(w, h));
}

int64_t font_pages_bound(const FontPages* pages)
{
    if (pages->widths == 0)
        return 0;
    const int64_t last = (int64_t)pages->largest_page * pages->largest_page;
    // Cells wider or taller than half the smallest page: a page may hold
    // just one of them.
    const int64_t side = FONT_PAGE_MIN_SIDE;
    if (2 * pages->widest > side || 2 * pages->tallest > side)
        return pages->widths / pages->widest * last + last;
    const int64_t full = pages->tallest * pages->widths * side * side;
    const int64_t room = (side - pages->widest) * (side - pages->tallest);
    return (full + room - 1) / room + last;
}

int64_t font_kerning_cost(const unsigned char* kern, size_t size)
{
    // A subtable's version, length and coverage come first; the format 0
    // fields after them.
    const size_t HEADER = 6, FORMAT0_HEADER = FONT_KERN_SUBTABLE_HEADER_BYTES, PAIR = FONT_KERN_PAIR_BYTES;
    if (size < FONT_KERN_HEADER_BYTES)
        return 0;
    const unsigned subtables = std::min<unsigned>(be16_read(kern + 2), FONT_KERN_MAX_SUBTABLES);
    int64_t cost = 0;
    size_t at = FONT_KERN_HEADER_BYTES;
    for (unsigned i = 0; i < subtables && size - at >= HEADER; ++i) {
        const unsigned char* sub = kern + at;
        const size_t length = be16_read(sub + 2);
        const unsigned coverage = be16_read(sub + 4);
        if (length <= FORMAT0_HEADER)
            break;
        // FreeType walks every subtable it keeps at every lookup, searched
        // or not.
        cost += FONT_KERNING_SUBTABLE_PS;
        const size_t next = std::min(at + length, size);
        // Format 0 (the high byte), horizontal and not minimum values.
        if (coverage >> 8 == 0 && (coverage & 3) == 1 && next - at >= FORMAT0_HEADER) {
            const size_t pairs = std::min<size_t>(be16_read(sub + HEADER), (next - at - FORMAT0_HEADER) / PAIR);
            const unsigned char* pair = sub + FORMAT0_HEADER;
            size_t in_order = pairs > 0 ? 1 : 0;
            while (in_order < pairs && be32_read(pair + in_order * PAIR) >= be32_read(pair + (in_order - 1) * PAIR))
                ++in_order;
            // A search by halves compares one pair a step, and each step
            // halves what is left: floor(log2(n)) + 1 steps at most. FreeType
            // searches a subtable without pairs pair by pair, comparing none.
            if (pairs > 0 && in_order == pairs)
                cost += (int64_t)std::bit_width(pairs) * FONT_KERNING_STEP_PS;
            else
                cost += (int64_t)pairs * FONT_KERNING_PAIR_PS + (pairs > 0 ? FONT_KERNING_PAIRS_END_PS : 0);
        }
        at = next;
    }
    return cost;
}

// The cost of a kerning lookup in face (font_kerning_cost), read from its
// kern table as FreeType finds it, no further than the last pair FreeType
// could compare (FONT_KERN_MAX_BYTES of a table of any length); 0
// when it has none. The table is read through the face's memory, so that a
// failed allocation is seen as the measuring's.
static int64_t face_kerning_cost(FT_Face face)
{
    FT_ULong size = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &size) != 0 || size == 0)
        return 0;
    size = std::min<FT_ULong>(size, FONT_KERN_MAX_BYTES);
    FT_Memory memory = face->memory;
    auto* table = static_cast<unsigned char*>(memory->alloc(memory, (long)size));
    if (table == nullptr)
        return 0;
    const int64_t cost = FT_Load_Sfnt_Table(face, TTAG_kern, 0, table, &size) == 0 ? font_kerning_cost(table, size) : 0;
    memory->free(memory, table);
    return cost;
}

// The box, in whole pixels, that the glyph in slot covers once drawn: its
// outline's box rounded out to the pixel grid, as FreeType draws it; an
// outline thinner than a pixel still takes one.
static void glyph_box(FT_GlyphSlot slot, int64_t* w, int64_t* h)
{
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (slot->outline.n_points == 0) {
            *w = *h = 0;
            return;
        }
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        *w = std::max<int64_t>(1, ((box.xMax + 63) >> 6) - (box.xMin >> 6));
        *h = std::max<int64_t>(1, ((box.yMax + 63) >> 6) - (box.yMin >> 6));
    } else {
        *w = ((int64_t)slot->metrics.width + 63) >> 6;
        *h = ((int64_t)slot->metrics.height + 63) >> 6;
    }
}

// FreeType's memory for a measuring: the C library's, as FreeType's own is,
// and a bool at memory->user set once an allocation fails. FreeType carries
// on past some failures (the auto-hinter's look at a script's standard
// glyphs gives up quietly), and the game's process, which has no limit,
// would get what the measuring could not.
static void* memory_alloc(FT_Memory memory, long size)
{
    void* block = std::malloc((size_t)size);
    if (block == nullptr)
        *static_cast<bool*>(memory->user) = true;
    return block;
}

static void memory_free(FT_Memory, void* block)
{
    std::free(block);
}

static void* memory_realloc(FT_Memory memory, long, long size, void* block)
{
    void* moved = std::realloc(block, (size_t)size);
    if (moved == nullptr)
        *static_cast<bool*>(memory->user) = true;
    return moved;
}

// The library as FT_Init_FreeType makes it, on memory. FT_Add_Default_Modules
// leaves out, without a word, a module it could not add.
static bool library_start(FT_Memory memory, FT_Library* library)
{
    if (FT_New_Library(memory, library) != 0)
        return false;
    FT_Add_Default_Modules(*library);
    FT_Set_Default_Properties(*library);
    return true;
}

bool font_glyphs_freetype_starts()
{
    bool ran_out = false;
    FT_MemoryRec_ memory = {&ran_out, memory_alloc, memory_free, memory_realloc};
    FT_Library library;
    if (!library_start(&memory, &library))
        return false;
    // The font formats that pass font_hinting_strip, and the auto-hinter
    // that lays out their glyphs once it has stripped them.
    const char* const needed[] = {"sfnt", "truetype", "cff", "autofitter"};
    bool whole = !ran_out;
    for (const char* module : needed)
        whole = whole && FT_Get_Module(library, module) != nullptr;
    FT_Done_Library(library);
    return whole;
}

FontMeasure font_glyphs_measure(const unsigned char* bytes, size_t size, int pixel_size)
{
    FontMeasure measure = {FONT_UNREADABLE, 0, 0, 0, 0};
    bool ran_out = false;
    FT_MemoryRec_ memory = {&ran_out, memory_alloc, memory_free, memory_realloc};
    FT_Library library;
    if (!library_start(&memory, &library)) {
        measure.verdict = ran_out ? FONT_OUT_OF_MEMORY : FONT_UNREADABLE;
        return measure;
    }
    FT_Face face;
    if (FT_New_Memory_Face(library, bytes, (FT_Long)size, 0, &face) != 0) {
        measure.verdict = ran_out ? FONT_OUT_OF_MEMORY : FONT_UNREADABLE;
        FT_Done_Library(library);
        return measure;
    }
    FontPages pages = {0, 0, 0, 0};
    measure.verdict = FONT_FITS;
    // The game library looks the kerning up for every two neighbouring
    // characters at every drawing, so its cost is judged before the glyphs.
    measure.kerning = face_kerning_cost(face);
    // FreeType never auto-hints a font it classes as tricky (by its family
    // name, or by its hinting programs' checksums): it runs each glyph's own
    // instructions, which the stripping leaves, with the twilight zone kept
    // from glyph to glyph, so a glyph measured alone may be drawn larger
    // after another. Judged before any glyph is loaded.
    if (FT_IS_TRICKY(face))
        measure.verdict = FONT_TRICKY;
    else if (measure.kerning > FONT_KERNING_MAX_PS)
        measure.verdict = FONT_KERNING_TOO_SLOW;
    else if (FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixel_size) != 0)
        measure.verdict = FONT_UNREADABLE;
    for (FT_Long i = 0; i < face->num_glyphs && measure.verdict == FONT_FITS && !ran_out; ++i) {
        // A glyph that cannot be laid out is not drawn either.
        if (FT_Load_Glyph(face, (FT_UInt)i, FT_LOAD_NO_BITMAP) != 0)
            continue;
        int64_t w, h;
        glyph_box(face->glyph, &w, &h);
        if (w > FONT_GLYPH_MAX_SIDE || h > FONT_GLYPH_MAX_SIDE) {
            measure.verdict = FONT_GLYPH_TOO_LARGE;
            measure.glyph_w = (int32_t)std::min<int64_t>(w, INT32_MAX);
            measure.glyph_h = (int32_t)std::min<int64_t>(h, INT32_MAX);
            break;
        }
        measure.glyph_w = std::max(measure.glyph_w, (int32_t)w);
        measure.glyph_h = std::max(measure.glyph_h, (int32_t)h);
        font_pages_add(&pages, w, h);
    }
    if (ran_out)
        measure.verdict = FONT_OUT_OF_MEMORY;
    measure.pages = font_pages_bound(&pages);
    if (measure.verdict == FONT_FITS && measure.pages > FONT_PAGES_MAX_PIXELS)
        measure.verdict = FONT_PAGES_TOO_MANY;
    FT_Done_Face(face);
    FT_Done_Library(library);
    return measure;
}
