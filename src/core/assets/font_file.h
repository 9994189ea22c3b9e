// The bytes a font is loaded from: read whole from the search path once,
// with the TrueType hinting programs taken out, and handed to the game
// library as a read-only file. The measuring and the drawing read the same
// bytes.
#pragma once

#include <allegro5/allegro.h>

#include <cstdint>

struct FontBytes {
    unsigned char* data;
    int64_t size;
    int64_t at; // where the game library reads next
};

// The whole file of name, as the search path finds it; null when it is not
// usable (asset_file_usable), cannot be read, or has grown past
// ASSET_MAX_BYTES since it was looked at.
FontBytes* font_bytes_read(const char* name);

void font_bytes_free(FontBytes* bytes);

// Takes the hinting programs out of a TrueType or OpenType font in place:
// the tables "fpgm", "prep" and "cvt " are renamed out of the way and the
// largest glyph program the font claims becomes 0. A font's own hinting
// programs keep points and values from glyph to glyph, so a glyph could be
// drawn larger after another than it measures alone; FreeType's own
// auto-hinter keeps nothing from one glyph to the next. FreeType (2.12,
// FT_Load_Glyph) auto-hints a TrueType font whose load asks for hinting in
// the normal mode with no transform (the measuring's and the game
// library's loads do), that has no "fpgm" and no "prep" and claims no
// glyph program size, and that it does not class as tricky. A tricky font
// (by its family name, such as "MingLiU") it never auto-hints: it runs the
// instructions inside each glyph, which stay whatever the stripping did,
// so the measuring refuses such a font (FONT_TRICKY). False, and nothing
// changed, for anything but one such font (a collection, a web font, a
// Type 1 font) and for a table directory that does not fit the bytes.
bool font_hinting_strip(unsigned char* data, int64_t size);

// A read-only game-library file over bytes, which it owns from here on:
// closing it frees them. Null (bytes freed) when no file can be made.
ALLEGRO_FILE* font_bytes_file(FontBytes* bytes);
