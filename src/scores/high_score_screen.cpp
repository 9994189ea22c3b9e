#include "scores/high_score_screen.h"

#include <allegro5/allegro_font.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/app.h"
#include "core/main_loop.h"
#include "core/render_queue.h"
#include "scores/score_files.h"
#include "ui/button.h"
#include "ui/screen_buttons.h"

static Button* high_score_back_button = nullptr;
static Button* high_score_clear_button = nullptr;

// Where the table's request is queued.
static const float TABLE_X = 50.0f;
static const float TABLE_Y = 0.0f;

static const float COLUMN_WIDTH = 250.0f;
static const float HEADER_Y = 40.0f;
static const float FIRST_ROW_Y = 80.0f;
static const float ROW_HEIGHT = 40.0f;
static const int COLUMNS = 3;
static const int MAX_CELLS = 30; // ten rows

// Cells are parted by runs of these.
static const char* const CELL_SEPARATORS = " ^";

// In creation order.
static const ScreenButton HIGH_SCORE_BUTTONS[] = {
    {&high_score_back_button, "BACK", "BACK", -280.0f, 500.0f, 50.0f, SLIDE_RIGHT, -280.0f, SLIDE_LEFT},
    {&high_score_clear_button, "CLEAR", "CLEAR", 805.0f, 500.0f, 475.0f, SLIDE_LEFT, 805.0f, SLIDE_RIGHT},
};
static constexpr int HIGH_SCORE_BUTTON_COUNT = sizeof HIGH_SCORE_BUTTONS / sizeof HIGH_SCORE_BUTTONS[0];

void high_score_screen_show()
{
    screen_buttons_show(HIGH_SCORE_BUTTONS, HIGH_SCORE_BUTTON_COUNT);
    if (high_scores_text == nullptr || scores_text == nullptr)
        high_score_files_load();
    render_queue_push(nullptr, TABLE_X, TABLE_Y, 0, al_map_rgba(0, 0, 0, 255), high_score_table_draw);
}

// Allegro 5.2's text drawing never gets past a four-byte sequence that
// decodes beyond U+10FFFF (lead byte F4, second byte 90 to BF), so a damaged
// file would freeze the screen. Such a lead byte is drawn as "?".
static void high_score_cell_defuse(char* cell)
{
    for (unsigned char* p = reinterpret_cast<unsigned char*>(cell); *p != '\0'; ++p) {
        if (p[0] == 0xF4 && p[1] >= 0x90 && p[1] <= 0xBF)
            p[0] = '?';
    }
}

// How many bytes of cell (length bytes) can show on the screen when the cell
// is drawn at x: the rest could not be seen, and a cell of a damaged file may
// be a megabyte long. Counted glyph by glyph with the font's advances and
// kerning, up to the screen's right edge plus a line height (no glyph
// reaches back further than that); each glyph counts at least one pixel, so
// a run of glyphs without width is cut as well. Stops at a byte that is no
// UTF-8, where text drawing stops too.
static size_t high_score_cell_visible_length(ALLEGRO_FONT* font, const char* cell, size_t length, float x)
{
    ALLEGRO_USTR_INFO info;
    const ALLEGRO_USTR* text = al_ref_buffer(&info, cell, length);
    int pos = 0;
    int glyph_start = 0;
    int glyph = al_ustr_get_next(text, &pos);
    float pen = x;
    const float beyond = static_cast<float>(LOGICAL_WIDTH + al_get_font_line_height(font));
    while (glyph >= 0 && pen < beyond) {
        glyph_start = pos;
        int next = al_ustr_get_next(text, &pos);
        int advance = al_get_glyph_advance(font, glyph, next >= 0 ? next : ALLEGRO_NO_KERNING);
        pen += static_cast<float>(std::max(advance, 1));
        glyph = next;
    }
    return glyph == -1 ? length : static_cast<size_t>(glyph_start);
}

// Draws the cells of text, which it cuts up.
static void high_score_cells_draw(ALLEGRO_FONT* font, char* text, float x, float y, int draw_flags)
{
    char* rest = text;
    size_t length = 0;
    for (int cell = 0; cell < MAX_CELLS; ++cell) {
        const char* piece = score_text_piece(rest, CELL_SEPARATORS, &length);
        if (piece == nullptr)
            break;
        char* end = rest + (piece - rest) + length;
        rest = *end != '\0' ? end + 1 : end;
        *end = '\0';
        high_score_cell_defuse(end - length);
        float cell_x = x + COLUMN_WIDTH * static_cast<float>(cell % COLUMNS);
        float cell_y = y + FIRST_ROW_Y + ROW_HEIGHT * static_cast<float>(cell / COLUMNS);
        (end - length)[high_score_cell_visible_length(font, piece, length, cell_x)] = '\0';
        al_draw_textf(font, blender_color(), cell_x, cell_y, draw_flags, "%s", piece);
    }
}

void high_score_table_draw(ALLEGRO_BITMAP* bitmap, float x, float y, int draw_flags, ALLEGRO_COLOR tint)
{
    (void)bitmap;
    App* a = app_get();
    ALLEGRO_FONT* font = a != nullptr ? a->text_font : nullptr;
    blender_set(tint);
    if (font != nullptr) {
        al_draw_text(font, blender_color(), x, y + HEADER_Y, draw_flags, "Name");
        al_draw_text(font, blender_color(), x + COLUMN_WIDTH, y + HEADER_Y, draw_flags, "Score");
        al_draw_text(font, blender_color(), x + 2 * COLUMN_WIDTH, y + HEADER_Y, draw_flags, "Survival Time");
        if (high_scores_text != nullptr) {
            size_t size = std::strlen(high_scores_text) + 1;
            char* copy = new (std::nothrow) char[size];
            if (copy != nullptr) {
                std::memcpy(copy, high_scores_text, size);
                // The cells sit on whole pixels.
                high_score_cells_draw(font, copy, std::trunc(x), std::trunc(y), draw_flags);
                delete[] copy;
            }
        }
    }
    blender_set(opaque_white());
}

void high_score_screen_free()
{
    screen_buttons_free(HIGH_SCORE_BUTTONS, HIGH_SCORE_BUTTON_COUNT);
    high_score_texts_free();
}

void high_score_screen_slide_out()
{
    screen_buttons_slide_out(HIGH_SCORE_BUTTONS, HIGH_SCORE_BUTTON_COUNT);
}
