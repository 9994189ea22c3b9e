// Fonts are measured before the game library draws any of their glyphs, in
// a measuring program of the game's own (kestovar-measure-fonts, built
// beside the game) that is started for the purpose: what FreeType meets in a
// hostile font, however long or deep, cannot stop or end the game. The
// program is started with posix_spawn, so that nothing runs in a copy of
// the game's threaded process before it; it gets the fonts' bytes through
// an inherited memory file and answers through a pipe, each answer marked
// as one of this build's to this request (font_answer.h). It bounds itself:
// FONT_CHECK_MAX_SECONDS of its own work a font, and it ends when the game
// does (its parent's death signal, checked against the parent it was made
// by).
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include "core/assets/font_glyphs.h"

// However busy the machine, the game waits FONT_CHECK_MAX_WAIT_SECONDS a
// font at the most for the measuring program's answers.
constexpr double FONT_CHECK_MAX_WAIT_SECONDS = 4 * FONT_CHECK_MAX_SECONDS;

// How long a measuring program that cannot be started for want of a process
// (EAGAIN: a process limit) is tried again before the fonts are refused.
constexpr double FONT_CHECK_START_RETRY_SECONDS = 1.0;

// The measuring program's file name, looked for beside the running program
// first, then in the build that made the game library.
constexpr const char* FONT_MEASURER_NAME = "kestovar-measure-fonts";

// Reads the fonts of names (as the search path finds them, each through
// font_bytes_read and font_hinting_strip) and starts one measuring program
// for all of them at size; asset_font_load collects each font's verdict
// later. Lets the game measure its fonts while its window is being made.
// A measuring still pending is ended first.
void asset_fonts_measure_start(const char* const* names, int count, int size);

// The TrueType font of name at size, loaded from the bytes that were
// measured, or null when it cannot be read, is no TrueType or OpenType font,
// or the measuring refuses it: one glyph, as FreeType lays it out without
// drawing it, is wider or taller than FONT_GLYPH_MAX_SIDE, its glyphs would
// fill more than FONT_PAGES_MAX_PIXELS of glyph pages, they cannot all be
// measured within FONT_CHECK_MAX_SECONDS of CPU time or FONT_CHECK_MAX_MEMORY,
// FreeType would run the font's own glyph programs (a font it classes as
// tricky), one lookup of its kerning could cost FreeType more than
// FONT_KERNING_MAX_PS, or the measuring program ends without an
// answer, gives none within the game's wait (stopped, or starved of the
// processor), gives one the game cannot read (another build's or program's,
// cut short, or with a verdict or figures it never gives), cannot be
// started or cannot start FreeType. Takes the verdict
// of asset_fonts_measure_start when that measured name at size, and
// measures the font alone otherwise. The font keeps its bytes until it is
// destroyed.
ALLEGRO_FONT* asset_font_load(const char* name, int size);

// Why the last font that asset_font_load refused was refused (FONT_FITS
// while none was), and a line that says it with the font's folder and the
// sizes or times involved ("fonts/times.ttf: a glyph of 4219x4219 pixels,
// larger than 124x124").
FontMeasure asset_font_refusal();
const char* asset_font_refusal_text();
